/*
 * Steers the computer's character once per physics step: test the ground, stop there unless play
 * is live, set the horizontal velocity, then shoot or jump. The reach flags it acts on are set
 * from outside through BallReach.
 */
#include "players/ai.h"

#include <cmath>

#include "match_state/match_state.h"
#include "match_state/scene_lookup.h"
#include "match_state/tuning.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "players/player.h"

namespace kick {

namespace {

using tuning::kChaseHeight;
using tuning::kKickoffLine;
constexpr float kJumpSpeed = tuning::kAIJumpSpeed;
constexpr Vec2 kShotForce = tuning::kAIShotForce;

}  // namespace

void AI::VisitFields(FieldVisitor& v) {
  v.Field("rangerDefence", rangerDefence);
  v.Field("speed", speed);
  v.Field("defence", defence);
  v.Field("checkGround", checkGround);
  v.Field("ground_layer", ground_layer);
}

// Both refs are looked up here, not read from scene data, and the physics steps rely on them.
void AI::OnFirstFrame() {
  _ball = FindTagged(engine(), "Ball");
  rb_AI = gameObject().GetRef<Body>();
}

// Keeps the vertical speed, so walking does not disturb a jump or fall.
void AI::SetVx(float vx) {
  Body& body = *rb_AI;  // each look through a Ref locks it: once will do
  body.SetVelocity({vx, body.velocity().y});
}

void AI::OnPhysicsStep() {
  grounded = GroundUnder(*checkGround, ground_layer);
  const MatchState* gc = MatchState::current();
  if (!gc || !gc->playIsLive()) return;
  // The step is 0.02 s here, so a speed of 200 gives 4 units a second.
  const float v = speed * engine().time().deltaTime();
  const Vec3 ball = _ball->position();
  const Vec3 own = gameObject().position();
  if (ball.x < 0 && own.x < kKickoffLine)
    SetVx(v);
  else
    Move();
  if (canShootAI && grounded) Shoot();
  if (canHead && grounded) Jump();
}

void AI::Move() {
  const float v = speed * engine().time().deltaTime();
  const Vec3 ball = _ball->position();
  const Vec3 own = gameObject().position();
  const float d = std::fabs(ball.x + own.x);
  if (d > rangerDefence) {
    // A ball that is high, or not to the left, sends it right.
    SetVx(ball.x < own.x && ball.y < kChaseHeight ? -v : v);
  } else {
    SetVx(own.x < defence->position().x ? v : 0);
  }
}

void AI::Shoot() {
  BodyOf(_ball).AddForce(kShotForce);
  MatchState::live().BallHit();
  ++shots;
}

// Sets the upward speed instead of adding to it, so repeated jumps cannot build up.
void AI::Jump() { rb_AI->SetVelocity({rb_AI->velocity().x, kJumpSpeed}); }

}  // namespace kick
