#pragma once
/// The kept frame: a frame's copies laid out the way SDL's software renderer
/// draws them, compared with the last frame's, and drawn again only where
/// they differ.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/texture_cache.h"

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

/// Puts a frame's copies on the renderer's target: straight, or, keeping
/// frames, into the kept frame where it changed and then the kept frame onto
/// the target.
class Compositor {
 public:
  /// The renderer is the caller's and must outlive the compositor.
  explicit Compositor(SDL_Renderer* renderer);

  /// Whether the target's pixel format is one the kept frame can be drawn in.
  bool FormatKeeps() const;
  void SetKeepsFrames(bool keep);
  bool keepsFrames() const { return keepFrames_; }
  /// See SceneDrawer::SetTargetKeepsPixels.
  void SetTargetKeepsPixels(bool keeps) {
    targetKeepsPixels_ = keeps;
    targetHoldsFrame_ = false;
  }
  /// The target no longer holds the last frame drawn.
  void ForgetTarget() { targetHoldsFrame_ = false; }
  /// The serial of the white texel flat rectangles are drawn with.
  void SetFlatSerial(std::uint64_t serial) { whiteSerial_ = serial; }

  /// Draws the frame's copies (laying them out, keeping frames); `lastOps`
  /// are the last frame's, as laid out then.
  void Render(std::vector<DrawOp>& ops, const std::vector<DrawOp>& lastOps);
  /// The frame was not drawn: the last frame, still shown, holds.
  void NoteUnchanged(int ops) { stats_ = {ops, false, 0}; }
  const FrameStats& lastFrame() const { return stats_; }

 private:
  /// Draws one copy into the renderer's current target as it stands.
  void Run(const DrawOp& op);
  bool RenderKept(std::vector<DrawOp>& ops, const std::vector<DrawOp>& lastOps);
  /// Adds a changed area to this frame's list of parts to draw again.
  void AddDirty(SDL_Rect r);

  SDL_Renderer* renderer_;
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
  FrameStats stats_;
};

}  // namespace kick
