#pragma once
/// Textures as the drawer holds them: owned, numbered so equal copies are
/// known, and kept by key in caches that let go of what goes undrawn.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kick {

class Log;

/// Textures not drawn for this many frames are let go; a scene that changed
/// leaves nothing behind for long, and what is on screen is never reloaded.
constexpr std::uint64_t kEvictAfterFrames = 300;

/// Assets that could not be loaded: each is logged once and not tried again.
class LoadFailures {
 public:
  explicit LoadFailures(Log& log) : log_(log) {}
  bool Has(const std::string& path) const { return failed_.count(path) != 0; }
  /// Logs, with SDL's error, the first time `path` fails.
  void Note(const std::string& what, const std::string& path);

 private:
  Log& log_;
  std::set<std::string> failed_;
};

struct TextureDestroyer {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDestroyer>;

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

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
/// The last number handed out: a texture with a larger one was made after.
std::uint64_t LastTextureSerial();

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

}  // namespace kick
