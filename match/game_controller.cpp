#include "match/game_controller.h"

#include "appearance/chosen_sides.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "match/scene_lookup.h"
#include "match_state/tuning.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace kick {

namespace {

using tuning::kAISpot;
using tuning::kBallSpot;
using tuning::kEndDelay;
using tuning::kGoalPause;
using tuning::kKickoffPush;
using tuning::kMatchSeconds;
using tuning::kPlayerSpot;

/// Writes a number into a HUD label. The label is written only when its text is
/// another, so the every-frame refresh builds no string.
void WriteNumber(const Ref<Text>& label, long value) {
  Text* t = label.get();
  if (!t) return;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  if (t->text() != text) t->SetText(std::string(text));
}

}  // namespace

Ref<GameController> GameController::instance;
std::int32_t& GameController::number_GoalsRight = MatchState::score.right;
std::int32_t& GameController::number_GoalsLeft = MatchState::score.left;

namespace {
// The characters and the result screen find the match through MatchState.
[[maybe_unused]] const bool kSourceSet =
    (MatchState::SetSource([]() -> MatchState* { return GameController::instance.get(); }), true);
}  // namespace

void PlayCue(const Ref<SoundSource>& source) {
  if (SoundSource* s = source.get()) s->Play();
}

void GameController::VisitFields(FieldVisitor& v) {
  v.Field("txt_GoalsRight", txt_GoalsRight);
  v.Field("txt_GoalsLeft", txt_GoalsLeft);
  v.Field("txt_timeMatch", txt_timeMatch);
  v.Field("delay", delay);
  v.Field("panelPause", panelPause);
  v.Field("nameLeft", nameLeft);
  v.Field("nameRight", nameRight);
  v.Field("flagLeft", flagLeft);
  v.Field("flagRight", flagRight);
  v.Field("skinLeft", skinLeft);
  v.Field("skinRight", skinRight);
  v.Field("Whistle", Whistle);
  v.Field("ballHit", ballHit);
  v.Field("crossbarHit", crossbarHit);
  v.Field("Goal", Goal);
  v.Field("Boo", Boo);
  v.Field("Splash", Splash);
  v.Field("finalWhistle", finalWhistle);
  v.Field("hurt", hurt);
  v.Field("confetti", confetti);
}

void GameController::OnCreate() {
  // A Ref to a controller of an earlier, unloaded match reads as empty, so the
  // new match's controller takes over; a second one in the same scene does not.
  if (!instance) instance = ref<GameController>();
}

void GameController::OnFirstFrame() {
  number_GoalsRight = 0;
  number_GoalsLeft = 0;
  timeMatch = kMatchSeconds;
  _ball = FindTagged(engine(), "Ball");
  _AI = FindTagged(engine(), "AI");
  _Player = FindTagged(engine(), "Player");
  ApplySelectionToHud();
  StartRoutine(BeginMatch());
}

void GameController::ApplySelectionToHud() {
  // A HUD element missing from the scene must not keep the clock from starting.
  auto sprite = [](const Ref<SpriteRenderer>& target) -> Sprite* {
    SpriteRenderer* r = target.get();
    return r ? &r->sprite : nullptr;
  };
  ShowChosenSides(engine().prefs(), {sprite(flagLeft), sprite(nameLeft), sprite(skinLeft)},
                  {sprite(flagRight), sprite(nameRight), sprite(skinRight)});
}

void GameController::OnFrame() {
  WriteNumber(txt_GoalsLeft, number_GoalsLeft);
  WriteNumber(txt_GoalsRight, number_GoalsRight);
  WriteNumber(txt_timeMatch, std::lround(timeMatch));
}

Routine GameController::BeginMatch() {
  while (true) {
    co_await Wait(1);
    if (timeMatch > 0) {
      timeMatch -= 1;
      continue;
    }
    StartRoutine(WaitEndGame());
    EndMatch = true;
    co_return;
  }
}

Routine GameController::WaitContinueMatch(bool winPlayer) {
  co_await Wait(kGoalPause);
  isScore = false;
  if (EndMatch) co_return;
  GameObject* ball = _ball.get();
  if (ball) {
    ball->SetPosition(kBallSpot);
    if (Body* b = ball->body()) b->SetVelocity({0, 0});
  }
  // Only positions: the characters keep whatever velocity they had.
  if (GameObject* ai = _AI.get()) ai->SetPosition(kAISpot);
  if (GameObject* player = _Player.get()) player->SetPosition(kPlayerSpot);
  if (winPlayer && ball)
    if (Body* b = ball->body()) b->AddForce(kKickoffPush);
  // The person's run presses made during the pause were ignored; a key still
  // held runs from the kickoff without being pressed again.
  engine().Notify(Engine::Change::PressHeldAgain);
}

Routine GameController::WaitEndGame() {
  PlayCue(finalWhistle);
  co_await Wait(kEndDelay);
  engine().LoadScene("EndGame");
  LogLine("EndGame");
}

Routine GameController::ButtonExit(float seconds) {
  co_await Wait(seconds);
  engine().LoadScene("Menu");
}

void GameController::ContinueMatch(bool winPlayer) { StartRoutine(WaitContinueMatch(winPlayer)); }

void GameController::WhistleSound() { PlayCue(Whistle); }
void GameController::BallHit() { PlayCue(ballHit); }
void GameController::CrossbarHit() { PlayCue(crossbarHit); }
void GameController::GoalSound() { PlayCue(Goal); }
void GameController::BooSound() { PlayCue(Boo); }
void GameController::SplashSound() { PlayCue(Splash); }
void GameController::FinalWhistle() { PlayCue(finalWhistle); }
void GameController::PlayerHit() { PlayCue(hurt); }
void GameController::Confetti() { PlayCue(confetti); }

void GameController::ShowPausePanel(bool on) {
  if (GameObject* p = panelPause.get()) p->SetActive(on);
}

void GameController::ButtonPause() {
  ShowPausePanel(true);
  engine().time().SetTimeScale(0);
}

void GameController::ButtonResume() {
  ShowPausePanel(false);
  engine().time().SetTimeScale(1);
}

void GameController::ButtonRestart() {
  // Only the place: a ball that was flying flies on from the centre spot.
  if (GameObject* ball = _ball.get()) ball->SetPosition(kBallSpot);
  number_GoalsRight = 0;
  number_GoalsLeft = 0;
  timeMatch = kMatchSeconds;
  ShowPausePanel(false);
  engine().time().SetTimeScale(1);
}

void GameController::ButtonExit() {
  // The clock at 0 also ends the match at its next step; with a short `delay`
  // "Menu" is loaded before "EndGame" would be.
  timeMatch = 0;
  ShowPausePanel(false);
  engine().time().SetTimeScale(1);
  StartRoutine(ButtonExit(delay));
  LogLine("Menu");
}

}  // namespace kick
