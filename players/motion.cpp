#include "players/motion.h"

#include <algorithm>
#include <cmath>

namespace kick::motion {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180;

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

/// 0 -> 1 -> 0 over t in 0..1, rising fast and easing back.
float Swing(float t, float peakAt) {
  t = Clamp01(t);
  if (t < peakAt) {
    const float u = t / peakAt;
    return 1 - (1 - u) * (1 - u);
  }
  const float u = (t - peakAt) / (1 - peakAt);
  return 1 - u * u * (3 - 2 * u);
}

/// How far the hip drops when a straight leg swings by `deg` and its foot is
/// to stay on the ground.
float Drop(float legLength, float deg) { return legLength * (1 - std::cos(deg * kDeg)); }

}  // namespace

int FacingFor(float vx, int homeFacing) {
  if (vx > kFacingDeadZone) return 1;
  if (vx < -kFacingDeadZone) return -1;
  return homeFacing;
}

State Step(const State& s, const Signals& in, float dt, int homeFacing) {
  State n = s;
  dt = std::max(dt, 0.0f);
  n.clock += dt;
  n.sinceShot += dt;
  n.sinceHeader += dt;
  n.sinceLanding += dt;
  n.sinceTakeOff += dt;

  // A push throws the character about: it keeps facing its opponent and reels.
  n.staggerTime = in.controlled ? 0 : s.staggerTime + dt;
  n.facing = in.controlled ? FacingFor(in.vx, homeFacing) : homeFacing;

  const bool airborne = !in.grounded;
  if (airborne && !s.airborne) {
    n.airTime = 0;
    // Only a jump is a take-off; stepping off nothing or a push is not.
    if (in.vy > 2) n.sinceTakeOff = 0;
  }
  if (airborne) n.airTime += dt;
  // A flicker of the ground test is no landing.
  if (!airborne && s.airborne && s.airTime > 0.08f) n.sinceLanding = 0;
  n.airborne = airborne;

  // Shots and headers start their pose when the count rises; a character that
  // keeps shooting step after step (the ball resting on its foot) plays one.
  if (s.primed) {
    if (in.shots != s.shots && s.sinceShot >= kKickSeconds) n.sinceShot = 0;
    if (in.headers != s.headers && s.sinceHeader >= kHeaderSeconds) n.sinceHeader = 0;
  }
  n.shots = in.shots;
  n.headers = in.headers;
  n.primed = true;

  // The stride follows the ground speed; in the air the legs hold still.
  const float speed = std::fabs(in.vx);
  const float target = airborne || !in.controlled ? 0.0f : Clamp01((speed - kFacingDeadZone) / 4.5f);
  const float ease = 1 - std::exp(-dt * 12);
  n.run = s.run + (target - s.run) * ease;
  if (!airborne) n.runPhase = std::fmod(s.runPhase + dt * speed * 2 * kPi / kStrideUnits, 2 * kPi);
  if (n.run < 0.02f && target == 0) {
    // Let the legs come to rest together rather than freeze mid-stride.
    n.run = 0;
    n.runPhase = 0;
  }
  return n;
}

Pose PoseOf(const State& s, float legLength) {
  Pose p;
  const float stride = 26 * s.run;
  const float sw = std::sin(s.runPhase);
  p.legFront = stride * sw;
  p.legBack = -stride * sw;
  p.armFront = -0.9f * stride * sw;
  p.armBack = 0.9f * stride * sw;
  p.lean = 9 * s.run;
  // The hips ride on the stance leg: lowest with the legs apart.
  p.lift = -Drop(legLength, p.legFront) + 2.5f * s.run * std::fabs(std::cos(s.runPhase));
  // The leg swinging back folds, in a few steps (each length is a picture the
  // drawer keeps).
  const auto fold = [&](float swing) {
    const float f = 0.16f * s.run * std::clamp(-swing / 26.0f, 0.0f, 1.0f);
    return std::round(f / 0.08f) * 0.08f;
  };
  p.foldBack = fold(p.legBack);
  p.foldFront = fold(p.legFront);

  if (s.airborne) {
    // Knees up, arms out: a jump reads as effort, not a float.
    const float in = Clamp01(s.airTime / 0.15f);
    p.legFront = 34 * in;
    p.legBack = -18 * in;
    p.armFront = 70 * in;
    p.armBack = -40 * in;
    p.lean = 4 * in;
    p.lift = 0;
    p.foldBack = p.foldFront = 0;
  }

  if (s.sinceTakeOff < kTakeOffSeconds) {
    // A quick crouch, then a stretch that eases back.
    p.takingOff = true;
    const float t = s.sinceTakeOff / kTakeOffSeconds;
    const float crouch = t < 0.25f ? 1 - t / 0.25f : 0;
    const float stretch = t < 0.25f ? 0 : Swing((t - 0.25f) / 0.75f, 0.2f);
    p.scaleY = 1 - 0.16f * crouch + 0.14f * stretch;
    p.scaleX = 1 + 0.12f * crouch - 0.08f * stretch;
  }

  if (s.sinceLanding < kLandingSeconds) {
    p.landing = true;
    const float k = 1 - s.sinceLanding / kLandingSeconds;
    const float squash = k * k;
    p.scaleY *= 1 - 0.22f * squash;
    p.scaleX *= 1 + 0.16f * squash;
  }

  if (s.sinceShot < kKickSeconds) {
    // Strike at once (the ball has already gone), hold, bring the leg back.
    p.kicking = true;
    p.foldBack = p.foldFront = 0;
    const float k = Swing(s.sinceShot / kKickSeconds, 0.3f);
    p.legFront = p.legFront * (1 - k) + 78 * k;
    p.legBack = p.legBack * (1 - k) - 12 * k;
    p.armFront = p.armFront * (1 - k) - 35 * k;
    p.armBack = p.armBack * (1 - k) + 55 * k;
    p.lean = p.lean * (1 - k) - 12 * k;
    if (!s.airborne) p.lift = p.lift * (1 - k) - Drop(legLength, 12) * k;
  }

  if (s.sinceHeader < kHeaderSeconds) {
    // The head snaps forwards, the legs and arms go back to drive it.
    p.heading = true;
    p.foldBack = p.foldFront = 0;
    const float k = Swing(s.sinceHeader / kHeaderSeconds, 0.35f);
    p.lean = p.lean * (1 - k) + 24 * k;
    p.legFront = p.legFront * (1 - k) - 22 * k;
    p.legBack = p.legBack * (1 - k) - 34 * k;
    p.armFront = p.armFront * (1 - k) - 50 * k;
    p.armBack = p.armBack * (1 - k) - 65 * k;
  }

  if (s.staggerTime > 0) {
    // Knocked back: leaning away, arms flung up, legs scrambling.
    p.staggering = true;
    p.foldBack = p.foldFront = 0;
    const float in = Clamp01(s.staggerTime / 0.12f);
    const float wob = std::sin(s.clock * 22);
    p.lean = -20 * in + 5 * wob;
    p.armFront = in * (125 + 20 * wob);
    p.armBack = in * (95 - 20 * wob);
    p.legFront = in * (22 + 10 * wob);
    p.legBack = in * (-14 + 10 * wob);
    p.lift = s.airborne ? 0 : -Drop(legLength, 22);
  }
  return p;
}

}  // namespace kick::motion
