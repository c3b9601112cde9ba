#include "tools/selfplay/watch.h"

#include <algorithm>
#include <cmath>

namespace kick::selfplay {

namespace {

float Dist(Vec2 a, Vec2 b) { return (a - b).Length(); }

// Allows for a body that sinks in or bounces a little, and for one hanging over the edge by half
// its half width. A ball of half width 0.35 on a roof of 0.85 counts up to 1.025 from the middle.
bool OnRoof(const Piece& p, const Roof& r) {
  return std::fabs(p.at.x - r.x) < r.halfWidth + p.half.x * 0.5f && p.bottom() > r.top - 0.2f &&
         p.bottom() < r.top + 0.4f;
}

/// `a` rests on top of `b`.
bool OnTopOf(const Piece& a, const Piece& b) {
  return std::fabs(a.at.x - b.at.x) < b.half.x + a.half.x * 0.5f && a.bottom() > b.top() - 0.2f &&
         a.bottom() < b.top() + 0.3f;
}

}  // namespace

// Counts a spell once, on the first frame past the limit; only a break lets it count again.
bool MatchWatch::Spell::Step(bool on, double dt, double limit) {
  if (!on) {
    length = 0;
    counted = false;
    return false;
  }
  length += dt;
  if (counted || length <= limit) return false;
  counted = true;
  return true;
}

void MatchWatch::CloseStuck() {
  // The whole stretch is added, not just the part beyond the limit.
  if (anchored_ && still_ >= kStuckSeconds) {
    out_.stuckSeconds += still_;
    ++out_.stuckSpells;
    Note("ball stuck until here", anchor_);
  }
  anchored_ = false;
  still_ = 0;
}

void MatchWatch::Observe(double dt, bool live, const std::array<Piece, kWhoCount>& pieces) {
  now_ += dt;
  const Piece& ball = pieces[kBall];

  // Off the pitch counts in every state of the match: nothing may ever get out.
  bool anyOff = false;
  for (int w = 0; w < kWhoCount; ++w) {
    const Piece& p = pieces[w];
    const bool off = p.at.x < bounds_.minX || p.at.x > bounds_.maxX || p.at.y < bounds_.minY ||
                     p.at.y > bounds_.maxY || p.bottom() < bounds_.groundY - bounds_.sink ||
                     !std::isfinite(p.at.x) || !std::isfinite(p.at.y);
    if (off && !wasOff_[w]) {
      ++out_.offPitch[w];
      Note(w == kBall ? "ball off the pitch" : w == kPerson ? "person off the pitch" : "computer off the pitch", p.at);
    }
    wasOff_[w] = off;
    anyOff = anyOff || off;
  }
  if (anyOff) out_.offPitchSeconds += dt;

  auto onAnyRoof = [&](const Piece& p) { return OnRoof(p, roofs_[0]) || OnRoof(p, roofs_[1]); };
  auto linger = [&](Spell& s, bool on, int& count, const char* what, Vec2 at, double limit = kLingerSeconds) {
    if (s.Step(on, dt, limit)) {
      ++count;
      Note(what, at);
    }
  };
  const Piece& person = pieces[kPerson];
  const Piece& computer = pieces[kComputer];
  out_.computerLeftmost = std::min(out_.computerLeftmost, computer.at.x);
  // The ball's spells count in live play only: in a goal pause it lies where
  // the goal left it until the kickoff, exactly as long as the pause lasts.
  linger(ballBar_, live && onAnyRoof(ball), out_.ballOnBar, "ball on a crossbar", ball.at);
  linger(personBar_, onAnyRoof(person), out_.characterOnBar, "person on a crossbar", person.at, kPerchSeconds);
  linger(computerBar_, onAnyRoof(computer), out_.characterOnBar, "computer on a crossbar", computer.at,
         kPerchSeconds);
  linger(ballHead_, live && (OnTopOf(ball, person) || OnTopOf(ball, computer)), out_.ballOnHead, "ball on a head",
         ball.at);
  linger(personOnComputer_, OnTopOf(person, computer), out_.characterOnHead, "person on the computer's head",
         person.at, kPerchSeconds);
  linger(computerOnPerson_, OnTopOf(computer, person), out_.characterOnHead, "computer on the person's head",
         computer.at, kPerchSeconds);

  // The characters' outlines meet peak to peak at a body's height apart, so
  // they can only change sides one well above the other. Changing sides any
  // closer in height, one has gone through the other.
  const float dx = person.at.x - computer.at.x;
  const int side = dx < 0 ? -1 : dx > 0 ? 1 : 0;
  // The kickoff puts each character back on its own side.
  if (!live) side_ = 0;
  if (side != 0 && live) {
    if (side_ != 0 && side != side_ && std::fabs(person.at.y - computer.at.y) < 0.75f * (person.half.y + computer.half.y)) {
      ++out_.walkThroughs;
      Note("went through the other character", person.at);
    }
    side_ = side;
  }

  if (!live) {
    // Goal pauses and the end do not count: the stopwatch starts again at kickoff.
    CloseStuck();
    haveLast_ = false;
    return;
  }
  out_.liveSeconds += dt;
  if (ball.bottom() > bounds_.groundY + 0.5f) out_.ballAirSeconds += dt;
  if (haveLast_) out_.ballTravel += Dist(ball.at, last_);
  last_ = ball.at;
  haveLast_ = true;

  if (!anchored_ || Dist(ball.at, anchor_) >= kStuckDistance) {
    CloseStuck();
    anchored_ = true;
    anchor_ = ball.at;
    return;
  }
  still_ += dt;
}

void MatchWatch::Finish() { CloseStuck(); }

}  // namespace kick::selfplay
