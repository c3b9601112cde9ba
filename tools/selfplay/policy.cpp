#include "tools/selfplay/policy.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"
#include "platform/physics.h"

namespace kick::selfplay {

namespace {

/// Restitution the policy expects of walls, ceiling and ground: the ball's own.
constexpr float kBounce = 0.6f;
/// Seconds ahead the policy looks when it reads the ball's flight.
constexpr float kLookAhead = 1.6f;
constexpr float kStep = 0.02f;

double Uniform(std::mt19937_64& g, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(g);
}

}  // namespace

void ReadMoving(View& v, double time, bool live, bool inControl, const GameObject& ball, const GameObject& me,
                const GameObject& foe) {
  v.time = time;
  v.live = live;
  v.inControl = inControl;
  v.ball = ball.position().xy();
  v.ballVel = ball.body()->velocity();
  v.me = me.position().xy();
  v.meVel = me.body()->velocity();
  v.foe = foe.position().xy();
  v.foeVel = foe.body()->velocity();
}

HumanPolicy::HumanPolicy(std::uint64_t seed) : rng_(seed) {
  reaction_ = Uniform(rng_, 0.08, 0.16);
  shootWill_ = Uniform(rng_, 0.7, 0.95);
  pushWill_ = Uniform(rng_, 0.5, 0.9);
  jumpWill_ = Uniform(rng_, 0.6, 0.9);
  standOff_ = static_cast<float>(Uniform(rng_, 0.35, 0.65));
}

bool HumanPolicy::Chance(double p) { return Uniform(rng_, 0, 1) < p; }

bool HumanPolicy::OnGround(const View& v) const {
  return v.me.y - v.halfHeight - v.groundY < 0.1f && std::fabs(v.meVel.y) < 0.5f;
}

Vec2 HumanPolicy::BallAt(const View& v, float t) const {
  Vec2 p = v.ball, vel = v.ballVel;
  const float r = v.ballRadius;
  for (float s = 0; s < t; s += kStep) {
    vel.y -= v.ballGravity * kStep;
    p = p + vel * kStep;
    if (p.x > v.wallX - r) { p.x = 2 * (v.wallX - r) - p.x; vel.x = -vel.x * kBounce; }
    if (p.x < -v.wallX + r) { p.x = 2 * (-v.wallX + r) - p.x; vel.x = -vel.x * kBounce; }
    if (p.y > v.ceilingY - r) { p.y = 2 * (v.ceilingY - r) - p.y; vel.y = -vel.y * kBounce; }
    if (p.y < v.groundY + r) { p.y = 2 * (v.groundY + r) - p.y; vel.y = -vel.y * kBounce; }
  }
  return p;
}

float HumanPolicy::TargetX(const View& v) const {
  // Where the ball first comes down within body height: that is where to be.
  const float bodyTop = v.groundY + 2 * v.halfHeight + v.ballRadius;
  float x = v.ball.x;
  for (float t = 0; t <= kLookAhead; t += 0.04f) {
    const Vec2 b = BallAt(v, t);
    x = b.x;
    if (b.y <= bodyTop) break;
  }
  // Shots only go right, so the place is on the ball's left. A ball behind the
  // character is run through: it slips past the body and ends up in front.
  float target = x - standOff_;
  if (x < v.me.x - 0.1f) target -= 0.5f;
  const float edge = v.wallX - 0.45f;
  return std::clamp(target, -edge, edge);
}

bool HumanPolicy::HeaderChance(const View& v, int run) const {
  const float g = std::max(v.meGravity, 0.1f);
  const float vj = std::sqrt(2 * g * jumpRise_);
  const float top = vj / g;
  const float r = v.ballRadius;
  for (float t = 0.04f; t <= top + 0.1f; t += kStep) {
    const Vec2 b = BallAt(v, t);
    if (b.y < v.groundY + 2 * v.halfHeight + r) continue;  // a ground ball is for the feet
    const float mx = std::clamp(v.me.x + static_cast<float>(run) * speedGuess_ * t, -v.wallX, v.wallX);
    const float my = v.me.y + vj * t - 0.5f * g * t * t;
    const Vec2 head{mx + v.headOffset.x, my + v.headOffset.y};
    if (std::fabs(b.x - head.x) < v.headHalf.x + r * 0.8f && std::fabs(b.y - head.y) < v.headHalf.y + r * 0.8f)
      return true;
  }
  return false;
}

Intent HumanPolicy::Decide(const View& v) {
  const bool grounded = OnGround(v);
  // Learn the character: how high a jump goes, how fast a run is.
  if (jumping_) {
    jumpTopY_ = std::max(jumpTopY_, v.me.y);
    if (grounded && v.meVel.y <= 0 && jumpTopY_ > jumpStartY_ + 0.3f) {
      jumpRise_ = jumpTopY_ - jumpStartY_;
      jumping_ = false;
    }
  }
  if (grounded && held_.run != 0 && std::fabs(v.meVel.x) > 0.5f)
    speedGuess_ = 0.8f * speedGuess_ + 0.2f * std::fabs(v.meVel.x);

  if (!v.live || !v.inControl) {
    // Nothing answers now; hands off, and a fresh look once play is back.
    held_ = {};
    nextLook_ = v.time + reaction_;
    jumping_ = false;
    return {};
  }
  if (v.time < nextLook_) return {held_.run};
  nextLook_ = v.time + reaction_ * Uniform(rng_, 0.7, 1.3);

  Intent out;
  const float aim = TargetX(v) + static_cast<float>(Uniform(rng_, -0.15, 0.15));
  const float dx = aim - v.me.x;
  out.run = dx > 0.15f ? 1 : dx < -0.15f ? -1 : 0;

  const float r = v.ballRadius;
  const bool inReach = std::fabs(v.ball.x - v.me.x) < v.reachHalf.x + r - 0.05f &&
                       std::fabs(v.ball.y - v.me.y) < v.reachHalf.y + r - 0.05f;
  const bool inFront = v.ball.x > v.me.x - 0.25f;
  if (inReach && inFront && Chance(shootWill_)) out.shoot = true;

  if (grounded && HeaderChance(v, out.run) && Chance(jumpWill_)) {
    out.jump = true;
    jumping_ = true;
    jumpStartY_ = jumpTopY_ = v.me.y;
  }

  // The opponent standing between the character and where it wants to be is
  // jumped over, as people do, rather than run into.
  const float toFoe = v.foe.x - v.me.x;
  const bool foeInTheWay = out.run != 0 && toFoe * static_cast<float>(out.run) > 0 && std::fabs(toFoe) < 1.6f &&
                           std::fabs(aim - v.me.x) > std::fabs(toFoe) && std::fabs(v.foe.y - v.me.y) < 1.0f;
  if (!out.jump && grounded && foeInTheWay && Chance(jumpWill_)) {
    out.jump = true;
    jumping_ = true;
    jumpStartY_ = jumpTopY_ = v.me.y;
  }

  // A push throws the opponent to the right, so it is worth it only from its left.
  const bool touching = std::fabs(toFoe) < 1.1f && std::fabs(v.foe.y - v.me.y) < 1.0f;
  if (touching && toFoe > 0 && grounded && !out.jump && Chance(pushWill_)) out.push = true;

  held_ = out;
  return out;
}

}  // namespace kick::selfplay
