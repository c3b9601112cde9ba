#pragma once
/// Draws a scene into an SDL renderer: the world's sprites sorted by order, then
/// the UI in scene order, gathered as copies onto the frame. The pictures come
/// from a PictureSource, the texts from a TextCache, and a Compositor puts the
/// copies down.
#include <SDL.h>

#include <cstdint>
#include <string>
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
  std::size_t cachedTextures() const { return pictures_.size() + text_.size(); }
  /// The last few SVG pictures loaded other than from one of the build's
  /// drawings at a scene's size (rasterised, or the build's PNG at the
  /// authored size decoded), as "path WxH from ...", WxH the size shown.
  /// Tests check that the scenes at the common screen size need none.
  const std::vector<std::string>& slowPictures() const { return pictures_.slowPictures(); }

  /// With the software renderer the drawer keeps the last frame and draws
  /// again only where something changed (on by default where it pays; tests
  /// switch it off to draw every frame whole for comparison).
  void SetKeepsFrames(bool keep);
  bool keepsFrames() const { return compositor_.keepsFrames(); }
  const FrameStats& lastFrame() const { return compositor_.lastFrame(); }

 private:
  using Tex = CachedTexture;
  SDL_Texture* White();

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
  // This frame's copies and the last frame's, swapped each frame so neither
  // allocates once warm.
  std::vector<DrawOp> ops_, lastOps_;
  LoadFailures failures_;
  PictureSource pictures_;
  /// The scene drawn last.
  std::string scene_;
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
  TextCache text_;

  std::uint64_t whiteSerial_ = 0;
  ShownFrame shown_;
};

}  // namespace kick
