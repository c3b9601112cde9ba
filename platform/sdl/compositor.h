#pragma once
/// The kept frame: a frame's copies laid out the way SDL's software renderer
/// draws them, compared with the last frame's, and drawn again only where
/// they differ.
#include <SDL.h>

#include <cstdint>

namespace kick {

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

}  // namespace kick
