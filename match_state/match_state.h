#pragma once
/// What the match shares with the characters and the result screen, so that
/// they read it without reaching into the match's classes: whether play is live,
/// the sound cues a character's action gives, and the score of the current or
/// last match. The match's `GameController` is the one implementation; below it
/// the characters (players/) and the screens (appearance/) see only this.
#include <cstdint>

namespace kick {

class MatchState {
 public:
  /// The match being played: the registered controller, or nullptr when there
  /// is none (between matches, or a scene without one).
  static MatchState* current();
  /// The same, for code that cannot go on without it: going through no match
  /// throws MissingReference, as going through any empty reference does.
  static MatchState& live();

  /// True while neither a goal is being celebrated nor the match is over.
  virtual bool playIsLive() const = 0;
  /// The cue of a character hitting the ball.
  virtual void BallHit() = 0;
  /// The cue of a character being hurt (pushed, thrown).
  virtual void PlayerHit() = 0;

  /// Goals of the computer (right) and of the person (left) in the current or
  /// last match. They outlive the match's scene so the result screen can read them.
  struct Score {
    std::int32_t right = 0;
    std::int32_t left = 0;
  };
  static Score score;

  /// Names where the current match is found; the match library sets it once.
  using Source = MatchState* (*)();
  static void SetSource(Source source);

 protected:
  MatchState() = default;
  MatchState(const MatchState&) = default;
  MatchState& operator=(const MatchState&) = default;
  ~MatchState() = default;
};

}  // namespace kick
