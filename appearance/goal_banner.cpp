#include "appearance/goal_banner.h"

#include <algorithm>

#include "appearance/selection.h"
#include "appearance/ui_team.h"
#include "match_state/match_state.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

void GoalBanner::VisitFields(FieldVisitor& v) {
  v.Field("flag", flag);
  v.Field("plate", plate);
  v.Field("celebration", celebration);
  v.Field("conceded", conceded);
  v.Field("lifetime", lifetime);
  v.Field("popIn", popIn);
}

void GoalBanner::OnFirstFrame() {
  left_ = MatchState::score.left;
  right_ = MatchState::score.right;
  if (flag) flagSize_ = flag->size;
  if (plate) plateSize_ = plate->size;
  for (SpriteRenderer* r : {flag.get(), plate.get()})
    if (r) r->SetEnabled(false);
}

void GoalBanner::Show(bool computer) {
  scorer_ = computer ? -1 : 1;
  shownAt_ = engine().time().now();
  swapPending_ = computer && !conceded.empty();
  if (const UITeam* c = UITeam::instance.get()) {
    const Selection side = Selection::Read(engine().prefs(), computer ? kAISide : kPlayerSide);
    ShowSide(*c, side, flag ? &flag->sprite : nullptr, plate ? &plate->sprite : nullptr, nullptr);
  }
}

void GoalBanner::OnFrame() {
  // A counter that rose is a goal of that side (the restart button sets both
  // back to 0, which is none).
  const std::int32_t left = MatchState::score.left, right = MatchState::score.right;
  if (left > left_) Show(false);
  else if (right > right_) Show(true);
  left_ = left;
  right_ = right;

  // The ball places the celebration in the frame of the goal; its banner is
  // swapped as soon as it is there.
  if (swapPending_) {
    if (GameObject* copy = engine().Find(celebration)) {
      if (auto* r = copy->GetComponent<SpriteRenderer>()) r->sprite = conceded;
      swapPending_ = false;
    }
  }

  const double t = shownAt_ < 0 ? -1 : engine().time().now() - shownAt_;
  const bool on = t >= 0 && t < lifetime;
  // The celebration's own ease, so the three land together.
  const float u = popIn > 0 ? std::clamp(static_cast<float>(t / popIn), 0.0f, 1.0f) : 1.0f;
  const float s = 1.0f + 2.7f * (u - 1) * (u - 1) * (u - 1) + 1.7f * (u - 1) * (u - 1);
  const float k = 0.3f + 0.7f * s;
  if (SpriteRenderer* r = flag.get()) {
    r->SetEnabled(on);
    r->size = flagSize_ * k;
  }
  if (SpriteRenderer* r = plate.get()) {
    r->SetEnabled(on);
    r->size = plateSize_ * k;
  }
  if (!on) shownAt_ = -1;
}

}  // namespace kick
