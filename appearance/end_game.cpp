/*
 * Fills the result screen once, at its first frame: stored selections become sprites through
 * ShowSide, and MatchState::score becomes the two texts. The score is read only then, so it must
 * still hold the final result.
 */
#include "appearance/end_game.h"

#include "appearance/selection.h"
#include "appearance/ui_team.h"
#include "match_state/match_state.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kick {

std::string ScoreText(std::int32_t left, std::int32_t right) {
  return std::to_string(left) + " - " + std::to_string(right);
}

const char* ResultText(std::int32_t left, std::int32_t right) {
  // The order of arguments matters: 1, 2 is a loss and 2, 1 a win.
  if (left < right) return "You Lost!";
  if (left == right) return "Draw";
  return "You Won!";
}

void EndGame::VisitFields(FieldVisitor& v) {
  v.Field("flagLeft", flagLeft);
  v.Field("flagRight", flagRight);
  v.Field("skinLeft", skinLeft);
  v.Field("skinRight", skinRight);
  v.Field("nameLeft", nameLeft);
  v.Field("nameRight", nameRight);
  v.Field("result", result);
  v.Field("goals", goals);
}

void EndGame::OnFirstFrame() {
  // Without the catalogue the pictures stay as the scene set them, but the texts below are still
  // filled.
  if (const UITeam* c = UITeam::instance.get()) {
    const Selection left = Selection::Read(engine().prefs(), kPlayerSide);
    const Selection right = Selection::Read(engine().prefs(), kAISide);
    ShowSide(*c, left, &flagLeft->sprite, &nameLeft->sprite, &skinLeft->sprite);
    ShowSide(*c, right, &flagRight->sprite, &nameRight->sprite, &skinRight->sprite);
  }
  const std::int32_t l = MatchState::score.left, r = MatchState::score.right;
  goals->SetText(ScoreText(l, r));
  result->SetText(ResultText(l, r));
}

}  // namespace kick
