#pragma once
/// Where a picture's textures come from: the file itself, the SVG rasterised,
/// or one of the build's drawings of it.
#include <cstddef>

namespace kick {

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

}  // namespace kick
