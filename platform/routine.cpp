#include "platform/routine.h"

namespace kick {

bool Routine::Due(const Time& time) const {
  if (done()) return false;
  const auto& p = h_.promise();
  return time.frame() > p.waitFrame && time.now() + Time::kEpsilon >= p.wakeAt;
}

void Routine::Resume() {
  if (done()) return;
  // The Routine object may move while the coroutine runs (its owner's list grows
  // when the routine starts another one), so only the handle is used afterwards.
  const Handle h = h_;
  h.resume();
  if (h.done() && h.promise().error) {
    auto e = std::exchange(h.promise().error, nullptr);
    std::rethrow_exception(e);
  }
}

}  // namespace kick
