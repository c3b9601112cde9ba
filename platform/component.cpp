#include "platform/component.h"

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

// Which hooks a class has is found from its type; these hold on every compiler
// that builds the engine, the browser build's too.
namespace {
class NoHooks : public Component {};
class FrameAndExit : public Component {
  void OnFrame() override {}
  void OnTriggerExit(GameObject&) override {}
};
class Inherited : public FrameAndExit {};
constexpr bool Is(ComponentHooks h, bool frame, bool step, bool enter, bool exit) {
  return h.frame == frame && h.step == step && h.triggerEnter == enter && h.triggerExit == exit;
}
static_assert(Is(HooksOf<NoHooks>(), false, false, false, false));
static_assert(Is(HooksOf<FrameAndExit>(), true, false, false, true));
static_assert(Is(HooksOf<Inherited>(), true, false, false, true));
}  // namespace

Engine& Component::engine() const { return object_->engine(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Switching on may make a first-frame hook due.
  if (on && object_) object_->engine().Notify(Engine::Change::MaybeFirstFrame);
  if (object_) object_->engine().Notify(Engine::Change::Reach);
  OnActivityChanged();
}

bool Component::isLive() const {
  return object_ && enabled_ && !object_->pendingRemoval() && object_->activeInHierarchy();
}

void Component::StartRoutine(Routine r) {
  if (r.done()) return;
  r.Bind(&engine().time());
  if (routines_.empty()) {
    engine().Notify(Engine::Change::RoutineStarted);
    // Room for the few a component runs at once, so starting one mid-match
    // (the final whistle beside the clock) does not grow the list.
    routines_.reserve(kRoutineRoom);
  }
  routines_.push_back(std::move(r));
  // Run the first stretch now, as a call would. The vector may grow while it
  // runs (a routine starting another), so resume through the index, not a reference.
  const std::size_t i = routines_.size() - 1;
  engine().Guard(this, "routine", [&] { routines_[i].Resume(); });
}

void Component::LogLine(std::string_view text) const { engine().log().Line(text); }

}  // namespace kick
