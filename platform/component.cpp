#include "platform/component.h"

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

Engine& Component::engine() const { return object_->engine(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Switching on may make a first-frame hook due.
  if (on && object_) object_->engine().firstFrameScan_ = true;
  if (object_) ++object_->engine().liveChanges_;
  OnActivityChanged();
}

// GCC (and compilers that copy its extension) can turn a bound pointer to a
// virtual member into the address of the function the object's class really
// runs; comparing it with the base's empty hook tells an override from none.
// Elsewhere every component counts as having both hooks, which is only slower.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
namespace {
template <class... A>
auto Resolved(Component& c, void (Component::*hook)(A...)) {
  return reinterpret_cast<void (*)(Component*, A...)>(c.*hook);
}
}  // namespace
void Component::ResolveHooks() {
  if (hooksKnown_) return;
  hooksKnown_ = true;
  static Component plain;
  hasFrameHook_ = Resolved(*this, &Component::OnFrame) != Resolved(plain, &Component::OnFrame);
  hasStepHook_ = Resolved(*this, &Component::OnPhysicsStep) != Resolved(plain, &Component::OnPhysicsStep);
  hasTriggerEnterHook_ = Resolved(*this, &Component::OnTriggerEnter) != Resolved(plain, &Component::OnTriggerEnter);
  hasTriggerExitHook_ = Resolved(*this, &Component::OnTriggerExit) != Resolved(plain, &Component::OnTriggerExit);
}
#pragma GCC diagnostic pop
#else
void Component::ResolveHooks() { hooksKnown_ = true; }
#endif

bool Component::isLive() const {
  return object_ && enabled_ && !object_->pendingRemoval() && object_->activeInHierarchy();
}

void Component::StartRoutine(Routine r) {
  if (r.done()) return;
  r.Bind(&engine().time());
  if (routines_.empty()) {
    engine().routineListDirty_ = true;
    // Room for the few a component runs at once, so starting one mid-match
    // (the final whistle beside the clock) does not grow the list.
    routines_.reserve(4);
  }
  routines_.push_back(std::move(r));
  // Run the first stretch now, as a call would. The vector may grow while it
  // runs (a routine starting another), so resume through the index, not a reference.
  const std::size_t i = routines_.size() - 1;
  engine().Guard(this, "routine", [&] { routines_[i].Resume(); });
}

void Component::LogLine(std::string_view text) const { engine().log().Line(text); }

}  // namespace kick
