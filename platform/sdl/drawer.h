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

namespace kick {

class AssetStore;
class Engine;
class GameObject;
class Log;
class Slider;
class SpriteRenderer;
class Text;

struct TextureDestroyer {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDestroyer>;

struct FontCloser {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontCloser>;

struct CachedTexture {
  TexturePtr texture;
  int w = 0, h = 0;
  /// The frame that last drew it.
  std::uint64_t lastUsed = 0;
  /// Every texel is fully opaque, so drawing it untinted needs no blending.
  bool opaque = false;
  /// Tells this texture from every other one the drawer ever made, so a copy
  /// of it drawn two frames running is known to show the same texels (a
  /// texture is never changed once made; a new one may reuse a freed address).
  std::uint64_t serial = 0;
};

/// A number no texture has had before.
std::uint64_t NextTextureSerial();

/// One copy onto the frame, as the drawer asks SDL for it: which texture,
/// which part, where, turned and flipped how, tinted and blended how. Equal
/// copies put the same pixels in the same place.
struct DrawOp {
  SDL_Texture* texture = nullptr;
  std::uint64_t serial = 0;
  int textureW = 0, textureH = 0;
  bool part = false;  // `src` is used, else the whole texture
  SDL_Rect src{0, 0, 0, 0};
  SDL_FRect dst{0, 0, 0, 0};
  double angle = 0;  // clockwise, as SDL takes it
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  /// Set when the frame is laid out: the target pixels the software renderer
  /// may touch for it, and whether drawing it through a clip rectangle gives
  /// the pixels inside exactly as drawing it whole would.
  SDL_Rect bounds{0, 0, 0, 0};
  bool clipExact = true;

  bool SameAs(const DrawOp& o) const;
};

/// What the last frame cost the software renderer (tests look at this).
struct FrameStats {
  /// Copies the frame is made of.
  int ops = 0;
  /// The whole frame was drawn afresh (first frame, new size, much changed).
  bool whole = false;
  /// Target pixels drawn again, whole or in parts.
  long long redrawnPixels = 0;
};

/// Which texture of a picture: the file as it is, the SVG rasterised to a width
/// or a height, the build's drawing at the authored size, a copy made at the
/// exact pixel size a sprite is drawn at (mirrored, for a sprite drawn
/// flipped), or the build's drawing at one of the sizes the scenes show it at.
/// Interned path ids keep lookups free of allocations.
struct SpriteKey {
  enum Kind : int { kFile, kByWidth, kByHeight, kPrerendered, kFitted, kFittedFlipped, kPrerenderedAt };
  int path = 0;
  Kind kind = kFile;
  int w = 0, h = 0;
  bool operator==(const SpriteKey&) const = default;
};
struct SpriteKeyHash {
  std::size_t operator()(const SpriteKey& k) const {
    std::size_t v = static_cast<std::size_t>(k.path) * 0x9E3779B97F4A7C15ull;
    v ^= static_cast<std::size_t>(k.kind) + 0x632BE59BD9B4E019ull + (v << 6) + (v >> 2);
    v ^= static_cast<std::size_t>(k.w) * 0x85EBCA77C2B2AE63ull + (v << 6) + (v >> 2);
    v ^= static_cast<std::size_t>(k.h) * 0xC2B2AE3D27D4EB4Full + (v << 6) + (v >> 2);
    return v;
  }
};

/// What a rendered text is cached by: the text, pixel size, rgb, bold and
/// alignment, outline pixels. Looked up through TextKeyView, so finding a text
/// drawn before copies nothing.
struct TextKey {
  std::string text;
  int pixelSize = 0;
  std::uint32_t rgb = 0;
  int style = 0, outline = 0;
};
struct TextKeyView {
  std::string_view text;
  int pixelSize = 0;
  std::uint32_t rgb = 0;
  int style = 0, outline = 0;
};
struct TextKeyLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return std::tie(a.pixelSize, a.rgb, a.style, a.outline) < std::tie(b.pixelSize, b.rgb, b.style, b.outline) ||
           (std::tie(a.pixelSize, a.rgb, a.style, a.outline) == std::tie(b.pixelSize, b.rgb, b.style, b.outline) &&
            std::string_view(a.text) < std::string_view(b.text));
  }
};

/// Textures by key (`Map` is a map of keys to CachedTexture). The cache owns
/// them: dropping an entry, or the cache, destroys the texture. Entries let
/// go keep their place in memory for the next texture added, so a cache that
/// keeps turning over (the match clock's texts, a new one a second) asks for
/// no memory of its own once it holds a few spare places.
template <class Map>
class TextureCache {
 public:
  using Key = typename Map::key_type;
  static constexpr std::size_t kMaxSpare = 8;

  TextureCache() { spare_.reserve(kMaxSpare); }

  /// The entry for `key`, marked as drawn in `frame`, or nullptr.
  template <class K>
  const CachedTexture* Find(const K& key, std::uint64_t frame) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUsed = frame;
    return &it->second;
  }
  const CachedTexture* Add(const Key& key, TexturePtr texture, int w, int h, std::uint64_t frame,
                           bool opaque = false) {
    CachedTexture value{std::move(texture), w, h, frame, opaque, NextTextureSerial()};
    if (auto it = entries_.find(key); it != entries_.end() || spare_.empty()) {
      CachedTexture& e = it != entries_.end() ? it->second : entries_[key];
      e = std::move(value);
      return &e;
    }
    auto node = std::move(spare_.back());
    spare_.pop_back();
    node.key() = key;
    node.mapped() = std::move(value);
    return &entries_.insert(std::move(node)).position->second;
  }
  /// Makes `n` spare places up front, keyed for the moment by `placeholder(i)`
  /// (keys no real entry has).
  template <class F>
  void Reserve(std::size_t n, F placeholder) {
    for (std::size_t i = 0; i < n && spare_.size() < kMaxSpare; ++i) {
      auto [it, fresh] = entries_.try_emplace(placeholder(i));
      if (fresh) spare_.push_back(entries_.extract(it));
    }
  }
  /// Lets go of every texture not drawn in the last `idleFrames` frames.
  void Evict(std::uint64_t frame, std::uint64_t idleFrames) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.lastUsed + idleFrames >= frame) ++it;
      else it = LetGo(it);
    }
  }
  /// Lets go of the entry holding `texture`, if any.
  void Drop(const SDL_Texture* texture) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.texture.get() == texture) {
        LetGo(it);
        return;
      }
    }
  }
  std::size_t size() const { return entries_.size(); }
  template <class K>
  bool Has(const K& key) const {
    return entries_.find(key) != entries_.end();
  }

 private:
  typename Map::iterator LetGo(typename Map::iterator it) {
    if (spare_.size() == kMaxSpare) return entries_.erase(it);
    auto next = std::next(it);
    spare_.push_back(entries_.extract(it));
    spare_.back().mapped().texture.reset();
    return next;
  }

  Map entries_;
  std::vector<typename Map::node_type> spare_;
};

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
    targetHoldsFrame_ = false;
  }
  /// The renderer's target keeps its pixels from one frame to the next and
  /// nothing else draws on it (a window's surface): it then serves as the kept
  /// frame itself, drawn again only where something changed. Off by default:
  /// a target others draw on gets the whole frame every time.
  void SetTargetKeepsPixels(bool keeps) {
    targetKeepsPixels_ = keeps;
    targetHoldsFrame_ = false;
  }

  /// Textures held right now (tests look at the caches through this).
  std::size_t cachedTextures() const { return sprites_.size() + fitted_.size() + texts_.size(); }
  /// The last few SVG pictures loaded other than from one of the build's
  /// drawings at a scene's size (rasterised, or the build's PNG at the
  /// authored size decoded), as "path WxH from ...", WxH the size shown.
  /// Tests check that the scenes at the common screen size need none.
  const std::vector<std::string>& slowPictures() const { return slowPictures_; }

  /// With the software renderer the drawer keeps the last frame and draws
  /// again only where something changed (on by default where it pays; tests
  /// switch it off to draw every frame whole for comparison).
  void SetKeepsFrames(bool keep);
  bool keepsFrames() const { return keepFrames_; }
  const FrameStats& lastFrame() const { return stats_; }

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
  const Tex* TextTexture(const Text& t, int pixelSize, int outline);
  /// Caches a drawn text as a texture.
  const Tex* AddText(const TextKeyView& key, SDL_Surface* surface);
  TTF_Font* Font(bool bold, int pixelSize, int outline);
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
  /// Draws one copy into the renderer's current target as it stands.
  void Run(const DrawOp& op);
  /// Draws the frame's copies: straight onto the target, or, keeping frames,
  /// into the kept frame where it changed and then the kept frame onto the
  /// target.
  void Render();
  bool RenderKept();
  /// Adds a changed area to this frame's list of parts to draw again.
  void AddDirty(SDL_Rect r);
  /// Gathers the frame's copies (and loads what they need) into `ops_`.
  void Gather(const Engine& engine, const Screen& screen);
  /// Ends a frame: the copies just drawn, if any were, become the last
  /// frame's; textures long unused are let go.
  void Finish(bool drawn);

  SDL_Renderer* renderer_;
  const AssetStore& assets_;
  Log& log_;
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
  // (text, pixel size, rgb, bold and alignment, outline pixels)
  TextureCache<std::map<TextKey, Tex, TextKeyLess>> texts_;
  /// The regular and the bold font file's bytes, read on first use (empty when
  /// unreadable); every size of a font reads from them, so they outlive `fonts_`.
  std::optional<std::string> fontFiles_[2];
  std::map<std::tuple<bool, int, int>, FontPtr> fonts_;
  std::set<std::string> failed_;

  // This frame's copies and the last frame's, swapped each frame so neither
  // allocates once warm.
  std::vector<DrawOp> ops_, lastOps_;
  bool keepFrames_ = false;
  /// The last frame as drawn, in the target's pixel format; valid once drawn
  /// whole at its size.
  TexturePtr kept_;
  int keptW_ = 0, keptH_ = 0;
  bool keptValid_ = false;
  bool targetKeepsPixels_ = false;
  /// The target, kept frame itself, holds the last frame drawn.
  bool targetHoldsFrame_ = false;
  Uint32 keptFormat_ = SDL_PIXELFORMAT_ARGB8888;
  static constexpr int kMaxDirty = 8;
  SDL_Rect dirty_[kMaxDirty];
  int dirtyCount_ = 0;
  std::uint64_t whiteSerial_ = 0;
  ShownFrame shown_;
  FrameStats stats_;
  std::vector<std::string> slowPictures_;
  void NoteSlowPicture(std::string what);
};

}  // namespace kick
