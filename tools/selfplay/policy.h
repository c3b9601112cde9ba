#pragma once
/// A scripted person for the left side: it sees what a player sees on screen
/// (where the ball and both characters are and how they move) and answers with
/// the five controls, a little late and a little unsure, as people are.
#include <cstdint>
#include <random>

#include "platform/math.h"
#include "tools/selfplay/controls.h"

namespace kick {
class GameObject;
}

namespace kick::selfplay {

/// One look at the pitch.
struct View {
  double time = 0;
  bool live = false;     // neither a goal pause nor the end of the match
  bool inControl = false;  // the controls are on screen
  Vec2 ball, ballVel;
  float ballRadius = 0.35f;
  float ballGravity = 9.81f;  // units/s^2 downwards
  Vec2 me, meVel;
  float meGravity = 39.24f;
  /// The person's head zone, relative to the character, and its half size.
  Vec2 headOffset{0.1f, 1.0f}, headHalf{0.5f, 0.25f};
  /// Half the size of the person's reach (where a shot takes), around the character.
  Vec2 reachHalf{0.75f, 0.85f};
  Vec2 foe, foeVel;
  float halfHeight = 0.8f;  // of a character, centre to sole
  float groundY = -3.08f;   // the pitch surface
  float wallX = 8.89f;      // inner faces of the side walls at +-wallX
  float ceilingY = 5.0f;
  int goalsFor = 0;  // the person's goals, as the scoreboard shows them
};

/// Fills in what changes from frame to frame: the time, whether play is live
/// and the controls are shown, and where the ball and both characters are and
/// how fast they go (each object has a body).
void ReadMoving(View& v, double time, bool live, bool inControl, const GameObject& ball, const GameObject& me,
                const GameObject& foe);

/// Something that plays the left side from what it sees.
class Policy {
 public:
  virtual ~Policy() = default;
  virtual Intent Decide(const View& v) = 0;
};

/// The scripted person the match is tuned against: it plays to win.
class HumanPolicy : public Policy {
 public:
  explicit HumanPolicy(std::uint64_t seed);
  Intent Decide(const View& v) override;

  /// How high the character rises in a jump, as the policy has learnt it.
  float jumpRise() const { return jumpRise_; }

 private:
  bool OnGround(const View& v) const;
  /// Where the ball will be `t` seconds from now, walls and ceiling included.
  Vec2 BallAt(const View& v, float t) const;
  /// The x to stand at: behind (left of) where the ball comes within reach.
  float TargetX(const View& v) const;
  /// Whether a jump now meets the ball with the head on the way up or at the top.
  bool HeaderChance(const View& v, int run) const;
  bool Chance(double p);

  std::mt19937_64 rng_;
  // Person-to-person differences, drawn once per match.
  double reaction_;    // seconds between looks at the pitch
  double shootWill_;   // chance of pressing shoot on a look with the ball in reach
  double pushWill_;
  double jumpWill_;
  float standOff_;     // how far left of the ball the player likes to stand
  float speedGuess_ = 6;  // run speed, learnt while running
  float jumpRise_ = 2.5f;  // learnt from the jumps made

  double nextLook_ = 0;
  Intent held_;
  bool jumping_ = false;
  float jumpStartY_ = 0;
  float jumpTopY_ = 0;
};

}  // namespace kick::selfplay
