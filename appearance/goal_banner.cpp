#include "appearance/goal_banner.h"

#include "appearance/selection.h"
#include "appearance/ui_team.h"
#include "match/game_controller.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

void GoalBanner::VisitFields(FieldVisitor& v) {
  v.Field("flag", flag);
  v.Field("plate", plate);
  v.Field("conceded", conceded);
}

// The ball places the celebration before it raises the scorer's counter, so
// the counters as they are now tell, at the first frame, whose went up.
void GoalBanner::OnCreate() {
  leftBefore_ = GameController::number_GoalsLeft;
  rightBefore_ = GameController::number_GoalsRight;
  // The sizes as authored, before the banner's pop-in shrinks it.
  if (const auto* banner = gameObject().GetComponent<SpriteRenderer>()) bannerSize_ = banner->size;
  if (flag) flagSize_ = flag->size;
  if (plate) plateSize_ = plate->size;
}

void GoalBanner::OnFirstFrame() {
  const bool right = GameController::number_GoalsRight > rightBefore_ &&
                     GameController::number_GoalsLeft <= leftBefore_;
  scorer_ = right ? -1 : 1;
  SpriteRenderer* banner = gameObject().GetComponent<SpriteRenderer>();
  if (right && banner && !conceded.empty()) banner->sprite = conceded;
  if (const UITeam* c = UITeam::instance.get()) {
    const Selection side = Selection::Read(engine().prefs(), right ? kAISide : kPlayerSide);
    ShowSide(*c, side, flag ? &flag->sprite : nullptr, plate ? &plate->sprite : nullptr, nullptr);
  }
  OnFrame();
}

void GoalBanner::OnFrame() {
  // The flag and the plate pop in with the banner.
  const SpriteRenderer* banner = gameObject().GetComponent<SpriteRenderer>();
  if (!banner || !(bannerSize_.x > 0)) return;
  const float k = banner->size.x / bannerSize_.x;
  if (flag) flag->size = flagSize_ * k;
  if (plate) plate->size = plateSize_ * k;
}

}  // namespace kick
