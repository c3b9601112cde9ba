#pragma once
/// Says who scored on the goal celebration: the copy of the celebration that
/// each counted goal places shows the scorer's flag and name plate under the
/// banner, and a goal of the computer swaps the banner for one of its own
/// colours and words. Drawing only; the timing and the confetti stay the ball's.
#include <cstdint>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace kick {

class SpriteRenderer;

class GoalBanner : public Component {
  KICK_COMPONENT(GoalBanner);

 public:
  /// The scorer's flag and name plate (sprites on children of the celebration).
  Ref<SpriteRenderer> flag, plate;
  /// The banner shown instead of the celebration's own after a goal of the computer.
  Sprite conceded;

  /// Which side scored, once the first frame has looked: 0 before, 1 the
  /// person (left side), -1 the computer.
  int scorer() const { return scorer_; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  std::int32_t leftBefore_ = 0, rightBefore_ = 0;
  int scorer_ = 0;
  Vec2 bannerSize_{1, 1}, flagSize_{1, 1}, plateSize_{1, 1};
};

}  // namespace kick
