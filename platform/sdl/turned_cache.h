#pragma once
/// Copies of small pictures already turned (and mirrored) by a multiple of 4 degrees
/// at the pixel size they are drawn at: an animated character's arms, legs and
/// body swing through the same few dozen angles again and again, and the
/// software renderer turns a picture by building and turning a surface of its
/// own on every copy. From the cache each is a plain copy.
///
/// The slots are made once, so finding and adding a copy never asks for
/// memory; a full neighbourhood gives up its least recently drawn copy.
#include <cstdint>
#include <vector>

#include "platform/sdl/texture_cache.h"

namespace kick {

struct TurnedKey {
  int path = 0;
  int w = 0, h = 0;  // the picture's drawn size before turning, pixels
  int degrees = 0;   // counter-clockwise, a multiple of 4, 0 to 356
  bool flip = false;
  bool operator==(const TurnedKey&) const = default;
};

class TurnedCache {
 public:
  static constexpr std::size_t kSlots = 1024;
  static constexpr std::size_t kProbe = 16;

  TurnedCache() : slots_(kSlots) {}

  /// The copy for `key`, marked as drawn in `frame`, or nullptr.
  const CachedTexture* Find(const TurnedKey& key, std::uint64_t frame);
  const CachedTexture* Add(const TurnedKey& key, TexturePtr texture, int w, int h, std::uint64_t frame);
  /// Lets go of every copy not drawn in the last `idleFrames` frames.
  void Evict(std::uint64_t frame, std::uint64_t idleFrames);
  std::size_t size() const;

 private:
  struct Slot {
    TurnedKey key;
    CachedTexture tex;
    bool used = false;
  };
  static std::size_t Home(const TurnedKey& k);
  std::vector<Slot> slots_;
};

}  // namespace kick
