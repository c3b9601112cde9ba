#pragma once
/// What a referee with a stopwatch notes during one match: the stuck ball, the
/// ball or a character leaving the pitch, and anything lying on a crossbar or
/// on a character's head for too long.
#include <array>
#include <vector>

#include "platform/math.h"

namespace kick::selfplay {

/// The screen area a 16:9 phone shows, a little taller, and the pitch surface.
struct PitchBounds {
  float minX = -8.9f, maxX = 8.9f;
  float minY = -5, maxY = 6;
  float groundY = -3.08f;
  /// How far under the surface a sole or the ball's bottom may sink before it
  /// counts as having gone through the ground.
  float sink = 0.15f;
};

/// A goal roof, as the referee sees it: its middle and half width, and the
/// height of its top.
struct Roof {
  float x = 0, halfWidth = 0.85f, top = 0;
};

/// One body on the pitch this frame.
struct Piece {
  Vec2 at;
  Vec2 half;  // half width and half height
  float bottom() const { return at.y - half.y; }
  float top() const { return at.y + half.y; }
};

enum Who { kBall, kPerson, kComputer, kWhoCount };

/// One incident, for looking at a match closely.
struct Note {
  double time = 0;
  const char* what = "";
  Vec2 at;
};

struct Incidents {
  double liveSeconds = 0;
  /// Live play in stretches of 3 s or more in which the ball stayed within 0.1.
  double stuckSeconds = 0;
  int stuckSpells = 0;
  std::array<int, kWhoCount> offPitch{};
  double offPitchSeconds = 0;
  /// Spells of the ball over kLingerSeconds, of a character over kPerchSeconds.
  int ballOnBar = 0, characterOnBar = 0, ballOnHead = 0, characterOnHead = 0;
  /// Times one character went through the other.
  int walkThroughs = 0;
  /// The furthest left the computer's centre came, in any state of the match.
  float computerLeftmost = 1e9f;
  /// Live play with the ball clear of the ground (more than half a unit up).
  double ballAirSeconds = 0;
  double ballTravel = 0;  // units the ball covered in live play
  std::vector<Note> notes;
};

class MatchWatch {
 public:
  static constexpr double kStuckSeconds = 3;
  static constexpr float kStuckDistance = 0.1f;
  static constexpr double kLingerSeconds = 3;
  /// A character up on a roof or on the other one longer than this is perched.
  static constexpr double kPerchSeconds = 1;

  MatchWatch(PitchBounds bounds, std::array<Roof, 2> roofs) : bounds_(bounds), roofs_(roofs) {}

  /// One frame of `dt` seconds, after it ran.
  void Observe(double dt, bool live, const std::array<Piece, kWhoCount>& pieces);
  /// Ends a stuck stretch still open at the final whistle.
  void Finish();
  const Incidents& incidents() const { return out_; }

 private:
  /// A condition held without a break; `counted` once it lasted the limit.
  struct Spell {
    double length = 0;
    bool counted = false;
    /// True on the frame the spell first reaches `limit`.
    bool Step(bool on, double dt, double limit);
  };
  void CloseStuck();
  void Note(const char* what, Vec2 at) { out_.notes.push_back({now_, what, at}); }

  PitchBounds bounds_;
  std::array<Roof, 2> roofs_;
  Incidents out_;
  std::array<bool, kWhoCount> wasOff_{};
  Spell ballBar_, personBar_, computerBar_, ballHead_, personOnComputer_, computerOnPerson_;
  int side_ = 0;  // which side of the computer the person was last on: -1 left, +1 right
  bool anchored_ = false;
  Vec2 anchor_;
  double still_ = 0;
  double now_ = 0;
  bool haveLast_ = false;
  Vec2 last_;
};

}  // namespace kick::selfplay
