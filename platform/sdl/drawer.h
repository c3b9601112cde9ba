#pragma once
/// Draws a scene into an SDL renderer: the world's sprites sorted by order, then
/// the UI in scene order. Pictures, fonts and rendered texts are cached here;
/// vector pictures are rasterised at the size they show at.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/layout.h"
#include "platform/math.h"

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
};

/// Which texture of a picture: the file as it is, the SVG rasterised to a width
/// or a height, the build's drawing at the authored size, a copy made at the
/// exact pixel size a sprite is drawn at, or the build's drawing at one of the
/// sizes the scenes show it at. Interned path ids keep lookups free of
/// allocations.
struct SpriteKey {
  enum Kind : int { kFile, kByWidth, kByHeight, kPrerendered, kFitted, kPrerenderedAt };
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
/// them: dropping an entry, or the cache, destroys the texture.
template <class Map>
class TextureCache {
 public:
  using Key = typename Map::key_type;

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
    CachedTexture& e = entries_[key];
    e = {std::move(texture), w, h, frame, opaque};
    return &e;
  }
  /// Lets go of every texture not drawn in the last `idleFrames` frames.
  void Evict(std::uint64_t frame, std::uint64_t idleFrames) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.lastUsed + idleFrames < frame) it = entries_.erase(it);
      else ++it;
    }
  }
  std::size_t size() const { return entries_.size(); }
  template <class K>
  bool Has(const K& key) const {
    return entries_.find(key) != entries_.end();
  }

 private:
  Map entries_;
};

class SceneDrawer {
 public:
  /// The renderer is the caller's and must outlive the drawer.
  SceneDrawer(SDL_Renderer* renderer, const AssetStore& assets, Log& log);
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  /// Clears the renderer's target and draws the frame as `screen` lays it out.
  void Draw(const Engine& engine, const Screen& screen);

  /// Textures held right now (tests look at the caches through this).
  std::size_t cachedTextures() const { return sprites_.size() + fitted_.size() + texts_.size(); }
  /// The last few SVG pictures loaded other than from one of the build's
  /// drawings at a scene's size (rasterised, or the build's PNG at the
  /// authored size decoded), as "path WxH from ...", WxH the size shown.
  /// Tests check that the scenes at the common screen size need none.
  const std::vector<std::string>& slowPictures() const { return slowPictures_; }

 private:
  using Tex = CachedTexture;
  /// A picture at least `pw` x `ph` pixels large, or nullptr when it cannot load.
  const Tex* Picture(const std::string& path, float pw, float ph);
  /// `base` (the picture `path` as cached) copied once at exactly `w` x `h`
  /// pixels, so drawing it is a plain copy; nullptr where that does not pay.
  const Tex* Fitted(const std::string& path, const Tex& base, int w, int h);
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
  /// Draws, together on a few threads, the texts the frame will show that are
  /// not cached yet, and caches them.
  void PrepareTexts(const Engine& engine, const Screen& screen);
  TTF_Font* Font(bool bold, int pixelSize, int outline);
  SDL_Texture* White();
  void LoadFailed(const std::string& what, const std::string& path);

  /// Draws a texture (or, when `tex` is null, a flat rectangle) into a canvas
  /// rectangle, turned by `degrees` counter-clockwise about its centre.
  void Blit(const Screen& screen, SDL_Texture* tex, const SDL_Rect* src, const Rect& canvasRect, float degrees,
            Color color, bool flipX, bool opaque = false);
  void DrawWorld(const Engine& engine, const Screen& screen);
  void DrawUi(const Engine& engine, const Screen& screen);
  void DrawSlider(const Screen& screen, const Slider& s, const Rect& r, float shade);
  void DrawText(const Screen& screen, const Text& t, const Rect& r, float shade, float alpha);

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
  /// Only the software renderer pays for scaling; a GPU scales for nothing.
  bool fitToSize_ = false;
  std::unordered_map<std::string, int> pathIds_;
  /// Reused every frame, so drawing allocates nothing once warm.
  struct WorldItem {
    const SpriteRenderer* r;
    const GameObject* o;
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
  std::map<std::tuple<bool, int, int>, FontPtr> fonts_;
  std::set<std::string> failed_;
  std::vector<std::string> slowPictures_;
  void NoteSlowPicture(std::string what);
};

}  // namespace kick
