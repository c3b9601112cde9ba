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
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/layout.h"
#include "platform/math.h"

namespace kick {

class AssetStore;
class Engine;
class GameObject;
class Log;
class Slider;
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
};

/// Textures by key (`Map` is a map of keys to CachedTexture). The cache owns
/// them: dropping an entry, or the cache, destroys the texture.
template <class Map>
class TextureCache {
 public:
  using Key = typename Map::key_type;

  /// The entry for `key`, marked as drawn in `frame`, or nullptr.
  const CachedTexture* Find(const Key& key, std::uint64_t frame) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUsed = frame;
    return &it->second;
  }
  const CachedTexture* Add(const Key& key, TexturePtr texture, int w, int h, std::uint64_t frame) {
    CachedTexture& e = entries_[key];
    e = {std::move(texture), w, h, frame};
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
  std::size_t cachedTextures() const { return sprites_.size() + texts_.size(); }

 private:
  using Tex = CachedTexture;
  /// A picture at least `pw` x `ph` pixels large, or nullptr when it cannot load.
  const Tex* Picture(const std::string& path, float pw, float ph);
  /// Width over height of a picture as drawn by its author; 0 when unknown.
  float NaturalAspect(const std::string& path);
  /// Size of the build's drawing of an SVG at its authored size; 0 x 0 when the
  /// build made none or it turned out unusable.
  std::pair<int, int> PrerenderedSize(const std::string& svgPath);
  /// The build's drawing of an SVG, or nullptr (logged once, and the drawing is
  /// not tried again) when it cannot be decoded or uploaded.
  const Tex* Prerendered(const std::string& svgPath);
  const Tex* TextTexture(const Text& t, int pixelSize, int outline);
  TTF_Font* Font(bool bold, int pixelSize, int outline);
  SDL_Texture* White();
  void LoadFailed(const std::string& what, const std::string& path);

  /// Draws a texture (or, when `tex` is null, a flat rectangle) into a canvas
  /// rectangle, turned by `degrees` counter-clockwise about its centre.
  void Blit(const Screen& screen, SDL_Texture* tex, const SDL_Rect* src, const Rect& canvasRect, float degrees,
            Color color, bool flipX);
  void DrawWorld(const Engine& engine, const Screen& screen);
  void DrawUi(const Engine& engine, const Screen& screen);
  void DrawSlider(const Screen& screen, const Slider& s, const Rect& r, float shade);
  void DrawText(const Screen& screen, const Text& t, const Rect& r, float shade, float alpha);

  SDL_Renderer* renderer_;
  const AssetStore& assets_;
  Log& log_;
  std::uint64_t frame_ = 0;
  TexturePtr white_;
  TextureCache<std::unordered_map<std::string, Tex>> sprites_;
  std::unordered_map<std::string, float> aspects_;
  std::unordered_map<std::string, std::pair<int, int>> prerendered_;
  // (text, pixel size, rgb, bold and alignment, outline pixels)
  TextureCache<std::map<std::tuple<std::string, int, std::uint32_t, int, int>, Tex>> texts_;
  std::map<std::tuple<bool, int, int>, FontPtr> fonts_;
  std::set<std::string> failed_;
};

}  // namespace kick
