/*
 * Turns calls from the controls into velocities and forces, each let through only when the flags
 * and the match state allow it. Move only stores a direction, which the physics step turns into
 * velocity; jumps, shots and pushes act at once. The ground test made in that step gates jumps and
 * pushes, and trigger contacts with the opponent gate pushes too. A push switches the opponent's
 * AI off and leaves a routine to switch it on again.
 */
#include "players/player.h"

#include "match_state/match_state.h"
#include "match_state/scene_lookup.h"
#include "match_state/tuning.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "players/ai.h"

namespace kick {

namespace {

using tuning::kGroundTestRadius;
constexpr float kJumpSpeed = tuning::kPlayerJumpSpeed;
constexpr Vec2 kShotForce = tuning::kPlayerShotForce;
constexpr Vec2 kPushForce = tuning::kPlayerPushForce;

// With no current match the answer is false, so the gated controls do nothing.
bool LivePlay() {
  const MatchState* gc = MatchState::current();
  return gc && gc->playIsLive();
}

AI* OpponentOf(const Ref<GameObject>& ai) {
  GameObject* o = ai.get();
  return o ? o->GetComponent<AI>() : nullptr;
}

}  // namespace

bool GroundUnder(const GameObject& marker, LayerMask ground) {
  return marker.engine().physics().OverlapCircle(marker.position().xy(), kGroundTestRadius, ground) != nullptr;
}

void Player::VisitFields(FieldVisitor& v) {
  v.Field("speed", speed);
  v.Field("delay", delay);
  v.Field("checkGround", checkGround);
  v.Field("ground_layer", ground_layer);
}

void Player::OnFirstFrame() {
  rb_player = gameObject().GetRef<Body>();
  _ai = FindTagged(engine(), "AI");
  _ball = FindTagged(engine(), "Ball");
}

void Player::OnFrame() { canHead = !grounded; }

void Player::OnPhysicsStep() {
  const float t = engine().time().deltaTime();
  Body& body = *rb_player;  // each look through a Ref locks it: once a step will do
  // The vertical part is carried over so that falls and jumps survive. With axis -1, speed 300 and
  // a 0.02 s step the body runs at -6 units a second.
  body.SetVelocity({horialAxis * (t * speed), body.velocity().y});
  grounded = GroundUnder(*checkGround, ground_layer);
}

void Player::Move(int value) {
  if (!LivePlay()) return;
  horialAxis = static_cast<float>(value);
}

// Not gated by live play, so a release after play stops still clears the stored direction.
void Player::StopMove() { horialAxis = 0; }

void Player::Jump() {
  if (!grounded) return;
  if (!LivePlay()) return;
  canHead = true;
  rb_player->SetVelocity({rb_player->velocity().x, kJumpSpeed});
}

void Player::Shoot() {
  if (!canShoot) return;
  if (!LivePlay()) return;
  BodyOf(_ball).AddForce(kShotForce);
  MatchState::live().BallHit();
  ++shots;
}

void Player::Pushing() {
  if (!grounded) return;
  if (!LivePlay()) return;
  if (!canPush) return;
  if (AI* ai = OpponentOf(_ai)) ai->SetEnabled(false);
  BodyOf(_ai).AddForce(kPushForce);
  MatchState::live().PlayerHit();
  StartRoutine(Pushs(delay));
}

Routine Player::Pushs(float seconds) {
  co_await Wait(seconds);
  if (AI* ai = OpponentOf(_ai)) ai->SetEnabled(true);
}

void Player::OnTriggerEnter(GameObject& other) {
  if (other.CompareTag("AI")) canPush = true;
}

void Player::OnTriggerExit(GameObject& other) {
  if (other.CompareTag("AI")) canPush = false;
}

}  // namespace kick
