#pragma once
/// What the window shows, as far as the drawer can tell: the copies of the
/// frame last presented and the size it was drawn at. A frame that would put
/// down the same copies at the same size would put down the same pixels, so it
/// needs neither drawing nor presenting; a still menu then costs no more than
/// its engine frame.
#include <vector>

namespace kick {

struct DrawOp;

class ShownFrame {
 public:
  /// The window may no longer show the last frame presented (it was exposed,
  /// resized, refocused, its renderer reset, or something was drawn that was
  /// not presented): the next frame is drawn and presented whatever it holds.
  void Forget() { known_ = false; }
  /// Whether the frame `next`, `w` x `h` pixels, is the one `shown` (the
  /// copies of the frame last presented) left on screen.
  bool Shows(const std::vector<DrawOp>& next, const std::vector<DrawOp>& shown, int w, int h) const;
  /// The frame just drawn, at `w` x `h`, is going on screen.
  void Presented(int w, int h) {
    known_ = true;
    w_ = w;
    h_ = h;
  }

 private:
  bool known_ = false;
  int w_ = 0, h_ = 0;
};

}  // namespace kick
