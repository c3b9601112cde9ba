#pragma once
/// The ball and the rules of the field's tagged zones: it tells the characters
/// when the ball is within their reach, counts goals and starts the goal
/// celebration and kickoff, stops dead behind a goal, and plays the crossbar and
/// ground sounds.
///
/// Zone rules on entering, in this order ("live" = neither a goal pause nor the
/// match over):
///   "Player"       `canShoot` of the person's `Player` on
///   "AI"           `canShootAI` of the opponent's `AI` on
///   "canHeadAI"    `canHead` of the opponent's `AI` on
///   "GoalsRight"   live only: a goal of the person
///   "GoalsLeft"    live only: a goal of the computer
///   "BehindGoal"   the ball stops dead: no velocity, upright (its spin goes on)
///   "CrossbarHit"  crossbar sound
///   "Ground"       live only: ground sound
/// Leaving "Player", "AI" or "canHeadAI" turns the same flag off again.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/routine.h"

namespace kick {

class GameObject;
class SpriteRenderer;

class Ball : public Component {
 public:
  KICK_COMPONENT(Ball);

  /// The person's and the computer's characters, found by tag at the first
  /// frame. The reach flags are always written on their components, whichever
  /// object carries the tagged zone.
  Ref<GameObject> _player;
  Ref<GameObject> _AI;
  /// Copied into the scene for every counted goal; it must end its own effect.
  ObjectTemplate goalCelebration;
  Ref<GameObject> panelConfetti;
  Ref<SpriteRenderer> BallSprite;
  /// The ball's looks.
  std::vector<Sprite> Sprites;
  /// Index into `Sprites` of the look in use.
  std::int32_t x = 0;
  /// Seconds the confetti panel stays shown after a goal.
  float party = 0;

  void OnFirstFrame() override;
  void OnTriggerEnter(GameObject& other) override;
  void OnTriggerExit(GameObject& other) override;
  void VisitFields(FieldVisitor& v) override;

  /// Hides the confetti panel after `party` seconds.
  Routine ConfettiOnOff(float party);

 private:
  /// A counted goal: `byPlayer` when the person scored.
  void GoalSequence(bool byPlayer);
  void SetPlayerReach(bool on);
  void SetAIReach(bool on);
  void SetAIHead(bool on);
};

}  // namespace kick
