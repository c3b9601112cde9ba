/*
 * Turns trigger contacts near the characters into pushes on the ball and into switches of one
 * collider between passable and solid. Each first-frame hook looks up its tagged objects once, and
 * the trigger hooks then act through those stored references.
 */
#include "match/sensors.h"

#include "match/scene_lookup.h"
#include "match_state/tuning.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "players/ball_reach.h"

namespace kick {

namespace {

using tuning::kBehindAIForce;
using tuning::kHeadAIForce;
using tuning::kHeaderForce;

}  // namespace

void BallBehind::VisitFields(FieldVisitor& v) { v.Field("Playerbody", Playerbody); }

void BallBehind::OnFirstFrame() { _ball = FindTagged(engine(), "Ball"); }

void BallBehind::OnTriggerEnter(GameObject& other) {
  if (other.CompareTag("PlayerBehind")) Playerbody->SetTrigger(true);
  if (other.CompareTag("PlayerFront") && Playerbody->isTrigger()) Playerbody->SetTrigger(false);
  if (other.CompareTag("AIBehind")) BodyOf(_ball).AddForce(kBehindAIForce);
}

void netHeadAI::OnFirstFrame() { _ball = FindTagged(engine(), "Ball"); }

void netHeadAI::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Ball")) return;
  // Adds to whatever motion the ball already has, as its velocity isn't cleared first.
  BodyOf(_ball).AddForce(kHeadAIForce);
  ++headers;
}

void netHeadPlayer::OnFirstFrame() {
  _ball = FindTagged(engine(), "Ball");
  _player = FindTagged(engine(), "Player");
}

void netHeadPlayer::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Ball")) return;
  // Without a BallReach, or with headReach() false, the ball keeps its motion and the contact
  // isn't counted.
  const BallReach* p = _player->GetComponent<BallReach>();
  if (!p || !p->headReach()) return;
  Body& ball = BodyOf(_ball);
  ball.SetVelocity({0, 0});
  ball.AddForce(kHeaderForce);
  ++headers;
}

}  // namespace kick
