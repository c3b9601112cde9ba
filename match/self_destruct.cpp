/*
 * Grows a sprite from a stored full size while a separate routine counts down to the object's
 * removal.
 */
#include "match/self_destruct.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

void SelfDestruct::VisitFields(FieldVisitor& v) {
  v.Field("lifetime", lifetime);
  v.Field("popIn", popIn);
}

void SelfDestruct::OnFirstFrame() {
  bornAt_ = engine().time().now();
  if (auto* r = gameObject().GetComponent<SpriteRenderer>()) {
    hasSprite_ = true;
    // Taken before the first OnFrame overwrites the size; scaling always starts from this value,
    // so it never compounds.
    fullSize_ = r->size;
  }
  OnFrame();
  StartRoutine(Expire());
}

void SelfDestruct::OnFrame() {
  if (!hasSprite_ || popIn <= 0) return;
  auto* r = gameObject().GetComponent<SpriteRenderer>();
  if (!r) return;
  const float t = std::clamp(static_cast<float>((engine().time().now() - bornAt_) / popIn), 0.0f, 1.0f);
  // Ease out with a little overshoot, so the word lands with a bounce.
  const float s = 1.0f + 2.7f * (t - 1) * (t - 1) * (t - 1) + 1.7f * (t - 1) * (t - 1);
  // At t = 0, s is 0 and scale 0.3; at t = 0.5, s is 1.0875 and scale about 1.06; at t = 1 both
  // are 1.
  const float scale = 0.3f + 0.7f * s;
  r->size = fullSize_ * scale;
}

Routine SelfDestruct::Expire() {
  co_await Wait(lifetime);
  engine().Remove(gameObject());
}

}  // namespace kick
