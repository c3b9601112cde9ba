#include "match/sensors.h"

#include "match/scene_lookup.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "players/player.h"

namespace kick {

namespace {

/// Almost straight up, out from behind the opponent.
constexpr Vec2 kBehindAIForce{-10, 1000};
constexpr Vec2 kHeadAIForce{100, 50};
constexpr Vec2 kHeaderForce{1000, 500};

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
  BodyOf(_ball).AddForce(kHeadAIForce);
  ++headers;
}

void netHeadPlayer::OnFirstFrame() {
  _ball = FindTagged(engine(), "Ball");
  _player = FindTagged(engine(), "Player");
}

void netHeadPlayer::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Ball")) return;
  Player* p = _player->GetComponent<Player>();
  if (!p || !p->canHead) return;
  Body& ball = BodyOf(_ball);
  ball.SetVelocity({0, 0});
  ball.AddForce(kHeaderForce);
  ++headers;
}

}  // namespace kick
