#pragma once
/// The match: clock, score, kickoff after a goal, the end of the match, the
/// pause panel and the match's sound cues. Exactly one sits in the "Game" scene;
/// the other match classes reach it through `instance`.
///
/// Match states, all read from `isScore` and `EndMatch`:
///   live play   neither set
///   goal pause  `isScore` set (cleared by the kickoff 3 s after the goal)
///   match over  `EndMatch` set (never cleared; "EndGame" loads 3 s later)
/// Every wait counts scaled game time, so the pause panel (time scale 0) freezes
/// all three while the HUD is still written every frame.
#include <cstdint>
#include <string_view>

#include "match_state/match_state.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/routine.h"

namespace kick {

class GameObject;
class SoundSource;
class SpriteRenderer;
class Text;

class GameController : public Component, public MatchState {
 public:
  KICK_COMPONENT(GameController);

  /// The registered controller of the current match. The first live controller
  /// wins; it reads as empty once that controller's scene is gone.
  static Ref<GameController> instance;
  Ref<Text> txt_GoalsRight;
  Ref<Text> txt_GoalsLeft;
  Ref<Text> txt_timeMatch;
  /// Goals of the computer (right) and of the person (left) in the current or
  /// last match: the shared score (MatchState::score), which outlives the scene
  /// so the result screen can read it.
  static std::int32_t& number_GoalsRight;
  static std::int32_t& number_GoalsLeft;
  bool isScore = false;
  bool EndMatch = false;
  /// Seconds left, always whole.
  float timeMatch = 90;
  /// Seconds from the exit button to "Menu".
  float delay = 0;
  Ref<GameObject> _ball;
  Ref<GameObject> _AI;
  Ref<GameObject> _Player;
  Ref<GameObject> panelPause;
  Ref<SpriteRenderer> nameLeft;
  Ref<SpriteRenderer> nameRight;
  Ref<SpriteRenderer> flagLeft;
  Ref<SpriteRenderer> flagRight;
  Ref<SpriteRenderer> skinLeft;
  Ref<SpriteRenderer> skinRight;
  Ref<SoundSource> Whistle;
  Ref<SoundSource> ballHit;
  Ref<SoundSource> crossbarHit;
  Ref<SoundSource> Goal;
  Ref<SoundSource> Boo;
  Ref<SoundSource> Splash;
  Ref<SoundSource> finalWhistle;
  Ref<SoundSource> hurt;
  Ref<SoundSource> confetti;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

  /// The match clock: one second off per second of game time; at 0 the match ends.
  Routine BeginMatch();
  /// The kickoff after a goal; `winPlayer` is true when the person scored.
  Routine WaitContinueMatch(bool winPlayer);
  /// The final whistle, then "EndGame".
  Routine WaitEndGame();
  /// Waits `delay` seconds, then leaves for "Menu".
  Routine ButtonExit(float delay);

  /// Begins a kickoff on this controller (for buttons and animation events).
  void ContinueMatch(bool winPlayer);

  void WhistleSound();
  void BallHit() override;
  void CrossbarHit();
  void GoalSound();
  void BooSound();
  void SplashSound();
  void FinalWhistle();
  void PlayerHit() override;
  void Confetti();

  void ButtonPause();
  void ButtonResume();
  void ButtonRestart();
  void ButtonExit();

  /// True while neither a goal is being celebrated nor the match is over.
  bool playIsLive() const override { return !isScore && !EndMatch; }

 private:
  /// Dresses the HUD's flags, name plates and skin pictures in both sides'
  /// chosen teams, as the selection screens stored them. Without the team
  /// catalogue in the scene the HUD keeps the art the scene gives it.
  void ApplySelectionToHud();
  void ShowPausePanel(bool on);
};

/// Plays a match sound cue if the scene provides it.
void PlayCue(const Ref<SoundSource>& source);

}  // namespace kick
