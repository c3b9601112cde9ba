#pragma once
/// The sensors beside the characters that act on the ball from trigger zones,
/// beside the ball's own zone rules. None of them looks at the match state: they
/// act during a goal pause and after the final whistle too.
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class Collider;
class GameObject;

/// Travels with the ball. Behind the person's character the character's body
/// stops blocking, so the ball can come back through it; in front of it the body
/// blocks again. Behind the computer's character the ball is thrown up.
class BallBehind : public Component {
  KICK_COMPONENT(BallBehind);

 public:
  Ref<GameObject> _ball;
  /// The person's body collider that is made passable and solid again.
  Ref<Collider> Playerbody;

  void OnFirstFrame() override;
  void OnTriggerEnter(GameObject& other) override;
  void VisitFields(FieldVisitor& v) override;
};

/// A nudge of the ball towards the computer's side and up, on the opponent's head.
class netHeadAI : public Component {
  KICK_COMPONENT(netHeadAI);

 public:
  Ref<GameObject> _ball;
  /// Headers so far; only the drawing reads it (the header pose).
  int headers = 0;

  void OnFirstFrame() override;
  void OnTriggerEnter(GameObject& other) override;
};

/// The person's header: while the character is off the ground, a ball entering
/// the zone leaves with the same push whatever it had before.
class netHeadPlayer : public Component {
  KICK_COMPONENT(netHeadPlayer);

 public:
  Ref<GameObject> _ball;
  Ref<GameObject> _player;
  /// Headers so far; only the drawing reads it (the header pose).
  int headers = 0;

  void OnFirstFrame() override;
  void OnTriggerEnter(GameObject& other) override;
};

}  // namespace kick
