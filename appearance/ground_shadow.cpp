#include "appearance/ground_shadow.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

void GroundShadow::VisitFields(FieldVisitor& v) {
  v.Field("groundY", groundY);
  v.Field("restY", restY);
  v.Field("fade", fade);
}

void GroundShadow::OnFirstFrame() {
  sprite_ = gameObject().GetRef<SpriteRenderer>();
  if (auto* r = sprite_.get()) {
    fullSize_ = r->size;
    fullAlpha_ = r->color.a;
  }
  OnFrame();
}

void GroundShadow::OnFrame() {
  SpriteRenderer* r = sprite_.get();
  if (!r) return;
  const Vec3 at = gameObject().position();
  const float height = std::max(0.0f, at.y - restY);
  const float k = fade > 0 ? std::clamp(1 - height / fade, 0.0f, 1.0f) : 1.0f;
  // A few sizes only: each is drawn once at its size and then copied, where
  // a size a frame would be scaled afresh every frame.
  constexpr float kSizes[] = {0.45f, 0.62f, 0.8f, 1.0f};
  const float size = kSizes[std::min(3, static_cast<int>(k * 4))];
  r->offset = {0, groundY - at.y};
  r->turn = -gameObject().rotation();
  r->size = fullSize_ * size;
  r->color.a = static_cast<std::uint8_t>(std::lround(fullAlpha_ * (0.35f + 0.65f * k)));
}

}  // namespace kick
