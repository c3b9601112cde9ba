#pragma once
/// The computer's character. Once per physics step it tests for ground and,
/// during live play, chooses its horizontal velocity from where the ball lies
/// relative to itself, to the centre line and to its defence point; it shoots
/// while the ball touches it and jumps while the ball is over its head.
#include <string_view>

#include "platform/component.h"
#include "players/ball_reach.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class Body;
class GameObject;

class AI : public Component, public BallReach {
  KICK_COMPONENT(AI);

 public:
  /// Threshold on d = |ball.x + own.x|, the distance between the ball and the
  /// opponent's mirror image across the centre line.
  float rangerDefence = 0;
  /// Horizontal speed per second of physics: `speed` x step length units a second.
  float speed = 0;
  /// Only its x is used: the line up to which the opponent walks back.
  Ref<GameObject> defence;
  /// The point at the feet the ground test is centred on.
  Ref<GameObject> checkGround;
  Ref<GameObject> _ball;
  Ref<Body> rb_AI;
  /// True while the ball touches the opponent (written by the ball).
  bool canShootAI = false;
  /// True while the ball is in the zone above the opponent (written by the ball).
  bool canHead = false;
  /// The latest ground test.
  bool grounded = false;
  LayerMask ground_layer;
  /// Shots taken so far; only the drawing reads it (the kick pose).
  int shots = 0;

  /// The movement rules once the ball is in the opponent's half or the opponent
  /// has reached its kickoff line.
  void Move();
  void Shoot();
  void Jump();

  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void VisitFields(FieldVisitor& v) override;

  /// The ball's reach: `canShootAI` and `canHead`.
  void SetShotReach(bool on) override { canShootAI = on; }
  void SetHeadReach(bool on) override { canHead = on; }
  bool headReach() const override { return canHead; }

 private:
  void SetVx(float vx);
};

}  // namespace kick
