#pragma once
/// The person's character. The on-screen controls call its five operations;
/// nothing in the game reads a key or a touch position for it. Each physics step
/// it turns the stored direction into its horizontal velocity and tests for
/// ground under its feet.
#include <string_view>

#include "platform/component.h"
#include "players/ball_reach.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/routine.h"

namespace kick {

class Body;
class GameObject;

class Player : public Component, public BallReach {
  KICK_COMPONENT(Player);

 public:
  /// Signed run direction, multiplied by the speed every physics step.
  float horialAxis = 0;
  /// Horizontal speed per second of physics: `speed` x step length units a second.
  float speed = 0;
  /// Seconds the opponent stays switched off after this character's push.
  float delay = 0;
  Ref<Body> rb_player;
  /// True while the ball is within the character's reach (written by the ball).
  bool canShoot = false;
  /// The latest ground test.
  bool grounded = false;
  /// True while the character is off the ground; the head sensor only strikes then.
  bool canHead = false;
  /// True while a collider of the opponent touches the character.
  bool canPush = false;
  Ref<GameObject> _ball;
  Ref<GameObject> _ai;
  /// The point at the feet the ground test is centred on.
  Ref<GameObject> checkGround;
  LayerMask ground_layer;
  /// Shots taken so far; only the drawing reads it (the kick pose).
  int shots = 0;

  void Move(int value);
  void StopMove();
  void Jump();
  void Shoot();
  void Pushing();
  /// Switches the opponent back on after `delay` seconds.
  Routine Pushs(float delay);

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnTriggerEnter(GameObject& other) override;
  void OnTriggerExit(GameObject& other) override;
  void VisitFields(FieldVisitor& v) override;

  /// The ball's reach: `canShoot` and `canHead`.
  void SetShotReach(bool on) override { canShoot = on; }
  void SetHeadReach(bool on) override { canHead = on; }
  bool headReach() const override { return canHead; }
};

/// A ground test: a circle of radius 0.2 at `marker` against the `ground` layers.
bool GroundUnder(const GameObject& marker, LayerMask ground);

}  // namespace kick
