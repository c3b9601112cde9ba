#pragma once
/// A soft shadow on the pitch under something that moves (a character, the
/// ball): the sprite on this object, a child of the mover, is drawn on the
/// ground line below it, smaller and fainter the higher the mover is, and
/// never turned with it. Drawing state only.
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace kick {

class SpriteRenderer;

class GroundShadow : public Component {
  KICK_COMPONENT(GroundShadow);
  static constexpr bool kDrawingOnly = true;

 public:
  /// The y of the pitch's surface the shadow lies on.
  float groundY = 0;
  /// The mover's y when it rests on the ground: the shadow is largest there.
  float restY = 0;
  /// Height above rest at which the shadow has shrunk to its smallest.
  float fade = 4;

  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  Ref<SpriteRenderer> sprite_;
  Vec2 fullSize_{1, 1};
  std::uint8_t fullAlpha_ = 255;
};

}  // namespace kick
