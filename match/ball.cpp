#include "match/ball.h"

#include "match/game_controller.h"
#include "match/scene_lookup.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "players/ball_reach.h"

namespace kick {

namespace {

/// Where the celebration copy appears: above the centre spot.
constexpr Vec3 kCelebrationSpot{0, 2, 0};

// An empty reference and a missing component both give null, so callers need a single check.
template <class C>
C* ComponentOn(const Ref<GameObject>& obj) {
  GameObject* o = obj.get();
  return o ? o->GetComponent<C>() : nullptr;
}

}  // namespace

void Ball::VisitFields(FieldVisitor& v) {
  v.Field("goalCelebration", goalCelebration);
  v.Field("panelConfetti", panelConfetti);
  v.Field("BallSprite", BallSprite);
  v.Field("Sprites", Sprites);
  v.Field("party", party);
}

void Ball::OnFirstFrame() {
  _player = FindTagged(engine(), "Player");
  _AI = FindTagged(engine(), "AI");
  // One look per match. The first entry is the ball's own; further entries are
  // alternatives a scene may list, and the first is the one the game shows.
  x = 0;
  SpriteRenderer* r = BallSprite.get();
  if (r && x >= 0 && static_cast<std::size_t>(x) < Sprites.size()) r->sprite = Sprites[static_cast<std::size_t>(x)];
  // The celebration is built now, before play, so that a goal asks for no memory.
  if (!goalCelebration.empty() && engine().readyCopies(goalCelebration.name) == 0) engine().KeepReady(goalCelebration);
}

void Ball::SetPlayerReach(bool on) {
  if (BallReach* p = ComponentOn<BallReach>(_player)) p->SetShotReach(on);
}

void Ball::SetAIReach(bool on) {
  if (BallReach* a = ComponentOn<BallReach>(_AI)) a->SetShotReach(on);
}

void Ball::SetAIHead(bool on) {
  if (BallReach* a = ComponentOn<BallReach>(_AI)) a->SetHeadReach(on);
}

void Ball::OnTriggerEnter(GameObject& other) {
  GameController* gc = GameController::instance.get();
  // False without a controller, so the branches that test `live` may use `gc` unchecked; the
  // crossbar sound is not tied to live play and tests `gc` itself.
  const bool live = gc && gc->playIsLive();
  if (other.CompareTag("Player")) SetPlayerReach(true);
  if (other.CompareTag("AI")) SetAIReach(true);
  if (other.CompareTag("canHeadAI")) SetAIHead(true);
  if (other.CompareTag("GoalsRight") && live) GoalSequence(true);
  if (other.CompareTag("GoalsLeft") && live) GoalSequence(false);
  if (other.CompareTag("BehindGoal")) {
    if (Body* b = gameObject().body()) {
      b->SetVelocity({0, 0});
      b->SetRotation(0);
    }
  }
  if (other.CompareTag("CrossbarHit") && gc) PlayCue(gc->crossbarHit);
  if (other.CompareTag("Ground") && live) PlayCue(gc->Splash);
}

void Ball::OnTriggerExit(GameObject& other) {
  if (other.CompareTag("Player")) SetPlayerReach(false);
  if (other.CompareTag("AI")) SetAIReach(false);
  if (other.CompareTag("canHeadAI")) SetAIHead(false);
}

void Ball::GoalSequence(bool byPlayer) {
  GameController* gc = GameController::instance.get();
  if (!gc) return;
  if (!goalCelebration.empty()) engine().Instantiate(goalCelebration, kCelebrationSpot);
  // The goal on the right is the one the computer defends.
  if (byPlayer)
    ++GameController::number_GoalsLeft;
  else
    ++GameController::number_GoalsRight;
  // Ends live play at once: another goal contact before the kickoff routine clears the flag adds
  // no goal.
  gc->isScore = true;
  // Started on the controller, which owns the positions to reset; only a goal of the person makes
  // it push the ball.
  gc->StartRoutine(gc->WaitContinueMatch(byPlayer));
  PlayCue(gc->Whistle);
  PlayCue(byPlayer ? gc->Goal : gc->Boo);
  PlayCue(gc->confetti);
  if (GameObject* panel = panelConfetti.get()) panel->SetActive(true);
  StartRoutine(ConfettiOnOff(party));
}

Routine Ball::ConfettiOnOff(float seconds) {
  co_await Wait(seconds);
  // Looked up again because the panel may have gone during the wait.
  if (GameObject* panel = panelConfetti.get()) panel->SetActive(false);
}

}  // namespace kick
