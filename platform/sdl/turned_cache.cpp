/*
 * Keeps turned copies of pictures in a fixed hash table and makes them on demand. Turned rounds
 * the angle, asks Find, and on a miss draws the copy and passes it to Add, which may overwrite an
 * older one. A key is stored within kProbe slots of its Home, so Find and Add must walk the same
 * run.
 */
#include "platform/sdl/turned_cache.h"

#include <cmath>

#include "platform/layout.h"
#include "platform/sdl/picture_source.h"

namespace kick {

std::size_t TurnedCache::Home(const TurnedKey& k) {
  std::uint64_t v = static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.path)) * 0x9E3779B97F4A7C15ull;
  v ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.w)) << 20 ^
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.h))) * 0xC2B2AE3D27D4EB4Full;
  v ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.degrees * 2 + (k.flip ? 1 : 0))) * 0x85EBCA77C2B2AE63ull;
  // The modulo keeps only the low ten bits, so higher bits are folded into them first.
  v ^= v >> 29;
  return static_cast<std::size_t>(v % kSlots);
}

const CachedTexture* TurnedCache::Find(const TurnedKey& key, std::uint64_t frame) {
  const std::size_t home = Home(key);
  for (std::size_t i = 0; i < kProbe; ++i) {
    Slot& s = slots_[(home + i) % kSlots];
    // An unused slot does not end the search: Evict can empty one ahead of a key stored further
    // along.
    if (s.used && s.key == key) {
      s.tex.lastUsed = frame;
      return &s.tex;
    }
  }
  return nullptr;
}

const CachedTexture* TurnedCache::Add(const TurnedKey& key, TexturePtr texture, int w, int h, std::uint64_t frame) {
  const std::size_t home = Home(key);
  Slot* pick = nullptr;
  for (std::size_t i = 0; i < kProbe; ++i) {
    Slot& s = slots_[(home + i) % kSlots];
    // Call only after Find has missed: a free slot ahead of the same key would be taken first,
    // leaving two entries.
    if (!s.used || s.key == key) {
      pick = &s;
      break;
    }
    if (!pick || s.tex.lastUsed < pick->tex.lastUsed) pick = &s;
  }
  pick->key = key;
  pick->used = true;
  pick->tex = CachedTexture{std::move(texture), w, h, frame, false, NextTextureSerial()};
  return &pick->tex;
}

void TurnedCache::Evict(std::uint64_t frame, std::uint64_t idleFrames) {
  for (Slot& s : slots_) {
    if (s.used && s.tex.lastUsed + idleFrames < frame) {
      s.used = false;
      s.tex.texture.reset();
    }
  }
}

std::size_t TurnedCache::size() const {
  std::size_t n = 0;
  for (const Slot& s : slots_) n += s.used ? 1 : 0;
  return n;
}

const PictureSource::Tex* PictureSource::Turned(const std::string& path, const Tex& base, int w, int h, float degrees,
                                                bool flipX) {
  if (!fitToSize_ || w <= 0 || h <= 0 || w * h > kMaxTurnedPixels) return nullptr;
  // Every fourth degree: a swinging limb moves several a frame, and a quarter
  // as many copies warm up four times as fast.
  const int whole = 4 * static_cast<int>(std::lround(degrees / 4));
  // For example, -10 degrees rounds to -12 and is keyed as 348.
  const TurnedKey key{PathId(path), w, h, ((whole % 360) + 360) % 360, flipX};
  if (const Tex* t = turned_->Find(key, frame_)) return t;
  const double a = key.degrees * 3.14159265358979 / 180;
  // The turned picture's bounding box plus two pixels: 40x20 at 60 degrees needs 40x47, with the
  // picture centred at (0, 13).
  const int tw = static_cast<int>(std::ceil(std::fabs(w * std::cos(a)) + std::fabs(h * std::sin(a)))) + 2;
  const int th = static_cast<int>(std::ceil(std::fabs(w * std::sin(a)) + std::fabs(h * std::cos(a)))) + 2;
  const SDL_Rect dst{(tw - w) / 2, (th - h) / 2, w, h};
  TexturePtr tex = CopyOnce(base, tw, th, &dst, -key.degrees, flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
  if (!tex) return nullptr;
  return turned_->Add(key, std::move(tex), tw, th, frame_);
}

}  // namespace kick
