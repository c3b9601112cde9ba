#pragma once
/// Draws a scene into an SDL renderer: the world's sprites sorted by order, then
/// the UI in scene order. Pictures, fonts and rendered texts are cached here;
/// vector pictures are rasterised at the size they show at.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/layout.h"
#include "platform/math.h"
#include "platform/sdl/shown_frame.h"
#include "platform/sdl/compositor.h"
#include "platform/sdl/picture_source.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/texture_cache.h"

namespace kick {

class AssetStore;
class Engine;
class GameObject;
class Log;
class Slider;
class SpriteRenderer;
class Text;

class TurnedCache;

class SceneDrawer {
 public:
  /// The renderer is the caller's and must outlive the drawer.
  SceneDrawer(SDL_Renderer* renderer, const AssetStore& assets, Log& log);
  ~SceneDrawer();
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  /// Clears the renderer's target and draws the frame as `screen` lays it out.
  void Draw(const Engine& engine, const Screen& screen);
  /// Draws the frame as Draw does, unless it would put down exactly what the
  /// last frame drawn here (and presented) did; then it draws nothing and
  /// returns false, and the caller need not present.
  bool DrawChanged(const Engine& engine, const Screen& screen);
  /// The window no longer shows the last frame presented: the next
  /// DrawChanged draws, the whole kept frame onto the target.
  void ForgetShownFrame() {
    shown_.Forget();
    compositor_.ForgetTarget();
  }
  /// The renderer's target keeps its pixels from one frame to the next and
  /// nothing else draws on it (a window's surface): it then serves as the kept
  /// frame itself, drawn again only where something changed. Off by default:
  /// a target others draw on gets the whole frame every time.
  void SetTargetKeepsPixels(bool keeps) { compositor_.SetTargetKeepsPixels(keeps); }

  /// Textures held right now (tests look at the caches through this).
  std::size_t cachedTextures() const { return sprites_.size() + fitted_.size() + text_.size(); }
  /// The last few SVG pictures loaded other than from one of the build's
  /// drawings at a scene's size (rasterised, or the build's PNG at the
  /// authored size decoded), as "path WxH from ...", WxH the size shown.
  /// Tests check that the scenes at the common screen size need none.
  const std::vector<std::string>& slowPictures() const { return slowPictures_; }

  /// With the software renderer the drawer keeps the last frame and draws
  /// again only where something changed (on by default where it pays; tests
  /// switch it off to draw every frame whole for comparison).
  void SetKeepsFrames(bool keep);
  bool keepsFrames() const { return compositor_.keepsFrames(); }
  const FrameStats& lastFrame() const { return compositor_.lastFrame(); }

 private:
  using Tex = CachedTexture;
  /// A picture at least `pw` x `ph` pixels large, or nullptr when it cannot load.
  const Tex* Picture(const std::string& path, float pw, float ph);
  /// `base` (the picture `path` as cached) copied once at exactly `w` x `h`
  /// pixels, so drawing it is a plain copy; nullptr where that does not pay.
  const Tex* Fitted(const std::string& path, const Tex& base, int w, int h, bool flipX = false);
  /// `base` drawn at `w` x `h` pixels, mirrored as asked and turned
  /// `degrees` counter-clockwise (rounded to a multiple of 4), once, into a copy
  /// just large enough (turned_cache.cpp); nullptr where that does not pay.
  const Tex* Turned(const std::string& path, const Tex& base, int w, int h, float degrees, bool flipX);
  /// Larger pictures are turned as they are drawn (a few, rarely).
  static constexpr int kMaxTurnedPixels = 320 * 320;
  /// The copy of `path` made at `w` x `h` already, or nullptr; found so, the
  /// picture it was made from is not needed (nor kept) for it.
  const Tex* FittedMade(const std::string& path, int w, int h, bool flipX = false);
  int PathId(const std::string& path);
  /// Width over height of a picture as drawn by its author; 0 when unknown.
  float NaturalAspect(const std::string& path);
  /// Size of the build's drawing of an SVG at its authored size; 0 x 0 when the
  /// build made none or it turned out unusable.
  std::pair<int, int> PrerenderedSize(const std::string& svgPath);
  /// The build's drawing of an SVG, or nullptr (logged once, and the drawing is
  /// not tried again) when it cannot be decoded or uploaded.
  const Tex* Prerendered(const std::string& svgPath);
  /// The smallest of the build's drawings of an SVG at the scenes' sizes that
  /// covers `pw` x `ph` pixels without being more than twice as large, or
  /// nullptr when none does or the drawing at the authored size is nearer.
  /// One that cannot be decoded is logged once and never tried again; the
  /// next larger one, if any, serves instead.
  const Tex* PrerenderedAt(const std::string& svgPath, float pw, float ph);
  SDL_Texture* White();
  void LoadFailed(const std::string& what, const std::string& path);

  /// Draws a texture (or, when `tex` is null, a flat rectangle) into a canvas
  /// rectangle, turned by `degrees` counter-clockwise about its centre.
  void Blit(const Screen& screen, const Tex* tex, const SDL_Rect* src, const Rect& canvasRect, float degrees,
            Color color, bool flipX, bool opaque = false);
  void DrawWorld(const Engine& engine, const Screen& screen);
  void DrawUi(const Engine& engine, const Screen& screen);
  void DrawSlider(const Screen& screen, const Slider& s, const Rect& r, float shade);
  void DrawText(const Screen& screen, const Text& t, const Rect& r, float shade, float alpha);
  /// Gathers the frame's copies (and loads what they need) into `ops_`.
  void Gather(const Engine& engine, const Screen& screen);
  /// Ends a frame: the copies just drawn, if any were, become the last
  /// frame's; textures long unused are let go.
  void Finish(bool drawn);

  SDL_Renderer* renderer_;
  const AssetStore& assets_;
  Log& log_;
  Compositor compositor_;
  std::uint64_t frame_ = 0;
  TexturePtr white_;
  TextureCache<std::unordered_map<SpriteKey, Tex, SpriteKeyHash>> sprites_;
  // Exact-size copies are large and only worth keeping while drawn every
  // frame; they go after a short idle spell.
  TextureCache<std::unordered_map<SpriteKey, Tex, SpriteKeyHash>> fitted_;
  // The frame each exact size was last asked for; a copy is made only for a
  // size asked for two frames running, so a sprite that keeps changing size
  // never makes one a frame.
  std::unordered_map<SpriteKey, std::uint64_t, SpriteKeyHash> fittedAsked_;
  /// Copies turned by animation; made once, so using it asks for no memory.
  std::unique_ptr<TurnedCache> turned_;
  /// Only the software renderer pays for scaling; a GPU scales for nothing.
  bool fitToSize_ = false;
  /// Pictures a copy at a drawn size was just made from: let go at the end of
  /// the frame unless the frame drew them too, so a picture decoded larger
  /// than it shows (the 1920x1080 drawing in a smaller window) is not kept
  /// beside its copy.
  std::vector<const SDL_Texture*> madeFrom_;
  /// The scene drawn last.
  std::string scene_;
  /// The last texture serial handed out before this frame: a texture with a
  /// larger one was made this frame.
  std::uint64_t frameFirstSerial_ = 0;
  std::unordered_map<std::string, int> pathIds_;
  /// Reused every frame, so drawing allocates nothing once warm.
  struct WorldItem {
    const SpriteRenderer* r;
    const GameObject* o;
    int index;  // scene order, which breaks ties of `order`
  };
  std::vector<WorldItem> worldItems_;
  struct UiVisual {
    Rect rect;
    float shade = 1, alpha = 1;
  };
  std::vector<std::pair<const GameObject*, UiVisual>> uiDrawn_;
  std::unordered_map<std::string, float> aspects_;
  std::unordered_map<std::string, std::pair<int, int>> prerendered_;
  /// The sizes the build drew each SVG at besides its own (prerendered/sizes.txt),
  /// smallest first; read on first use.
  std::unordered_map<std::string, std::vector<std::pair<int, int>>> prerenderedAt_;
  bool prerenderedAtRead_ = false;
  LoadFailures failures_;
  TextCache text_;

  // This frame's copies and the last frame's, swapped each frame so neither
  // allocates once warm.
  std::vector<DrawOp> ops_, lastOps_;
  std::uint64_t whiteSerial_ = 0;
  ShownFrame shown_;
  std::vector<std::string> slowPictures_;
  void NoteSlowPicture(std::string what);
};

}  // namespace kick
