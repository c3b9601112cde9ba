#include "platform/sdl/shown_frame.h"

#include <algorithm>

#include "platform/sdl/drawer.h"

namespace kick {

bool ShownFrame::Shows(const std::vector<DrawOp>& next, const std::vector<DrawOp>& shown, int w, int h) const {
  // A texture's serial is never reused, so equal copies name the same texels.
  return known_ && w == w_ && h == h_ && next.size() == shown.size() &&
         std::equal(next.begin(), next.end(), shown.begin(), [](const DrawOp& a, const DrawOp& b) { return a.SameAs(b); });
}

}  // namespace kick
