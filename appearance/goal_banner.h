#pragma once
/// Says who scored on the goal celebration. Each counted goal raises one of the
/// match controller's counters; the frame it rises, this shows the scorer's
/// flag and name plate under the celebration the ball placed, popping in with
/// it and gone with it, and after a goal of the computer the celebration shows
/// a banner of its own colours and words. Drawing only: the celebration's copy,
/// its timing and the confetti stay the ball's. It lives in the scene, not in
/// the celebration's copy, so a goal makes no more objects than before.
#include <cstdint>
#include <string>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace kick {

class SpriteRenderer;

class GoalBanner : public Component {
  KICK_COMPONENT(GoalBanner);
  static constexpr bool kDrawingOnly = true;

 public:
  /// The scorer's flag and name plate, hidden between goals.
  Ref<SpriteRenderer> flag, plate;
  /// The name of the celebration's copies (the template's).
  std::string celebration = "GoalCelebration";
  /// The banner the celebration shows instead of its own after a goal of the computer.
  Sprite conceded;
  /// Seconds the flag and plate show (the celebration's own lifetime) and pop in.
  float lifetime = 1.5f;
  float popIn = 0.35f;

  /// Who scored the latest goal: 0 none yet, 1 the person (left side), -1 the computer.
  int scorer() const { return scorer_; }

  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void Show(bool computer);
  std::int32_t left_ = 0, right_ = 0;
  int scorer_ = 0;
  double shownAt_ = -1;
  bool swapPending_ = false;
  Vec2 flagSize_{1, 1}, plateSize_{1, 1};
};

}  // namespace kick
