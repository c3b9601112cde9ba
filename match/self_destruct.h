#pragma once
/// A short effect that ends itself: its object pops in to full size and is
/// removed after `lifetime` seconds of game time (the goal celebration).
#include <string_view>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/routine.h"

namespace kick {

class SelfDestruct : public Component {
 public:
  KICK_COMPONENT(SelfDestruct);
  // Everything besides the fields is set up in OnFirstFrame.
  static constexpr bool kReusable = true;

  /// Seconds of game time until the object removes itself.
  float lifetime = 1.5f;
  /// Seconds in which a sprite on the object grows to its full size; 0 shows it
  /// at full size at once.
  float popIn = 0;

  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  Routine Expire();
  double bornAt_ = 0;
  Vec2 fullSize_;
  bool hasSprite_ = false;
};

}  // namespace kick
