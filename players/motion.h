#pragma once
/// How a character is drawn moving: a pure function of what it did (its
/// velocity, its ground test, whether it is in control, how many shots and
/// headers it has made) and of time. Nothing here reaches the game; the
/// `CharacterMotion` component feeds it and turns the pose into drawing state.
///
/// Angles are degrees. A limb's angle is its swing from hanging straight down,
/// positive forwards (the way the character faces); `lean` tips the upper body
/// forwards about the hips. Lengths are sprite canvas pixels (0.005 units).
namespace kick::motion {

/// What a character exposes, read once a frame.
struct Signals {
  float vx = 0, vy = 0;   // the body's velocity, units a second
  bool grounded = true;   // the latest ground test
  bool controlled = true; // false while a push has switched its component off
  int shots = 0;          // shots taken so far
  int headers = 0;        // headers made so far
};

/// Below this horizontal speed (units a second) a character counts as standing:
/// it faces the way it plays and stops its stride.
constexpr float kFacingDeadZone = 0.4f;
constexpr float kKickSeconds = 0.34f;
constexpr float kHeaderSeconds = 0.36f;
constexpr float kLandingSeconds = 0.2f;
constexpr float kTakeOffSeconds = 0.22f;
/// Horizontal distance per stride cycle (two steps), units.
constexpr float kStrideUnits = 1.9f;

struct State {
  int facing = 1;               // +1 right, -1 left
  bool airborne = false;
  float runPhase = 0;           // radians through the stride cycle
  float run = 0;                // 0 standing .. 1 at full speed, eased
  float sinceShot = 1e3f;       // seconds since the kick pose began
  float sinceHeader = 1e3f;
  float sinceLanding = 1e3f;
  float sinceTakeOff = 1e3f;
  float airTime = 0;            // seconds off the ground in this jump
  float staggerTime = 0;        // seconds since the push began; 0 when in control
  float clock = 0;              // seconds since the first step
  int shots = 0, headers = 0;   // the counts last seen
  bool primed = false;          // the counts have been seen once
};

/// The next state after `dt` seconds. `homeFacing` is the way the character
/// plays (+1 the person, -1 the computer).
State Step(const State& s, const Signals& in, float dt, int homeFacing);

/// Facing from the horizontal velocity: its sign outside the dead zone, else
/// the way the character plays.
int FacingFor(float vx, int homeFacing);

struct Pose {
  float lean = 0;                   // upper body about the hips, forwards positive
  float legBack = 0, legFront = 0;  // about the hips
  float armBack = 0, armFront = 0;  // about the shoulders
  float lift = 0;                   // the whole figure raised (negative: lowered)
  /// How much shorter each leg is drawn (0 full length): the leg swinging back
  /// in a stride folds at the knee, so its foot leaves the ground.
  float foldBack = 0, foldFront = 0;
  float scaleX = 1, scaleY = 1;     // about the feet
  bool kicking = false, heading = false, landing = false, takingOff = false, staggering = false;
};

/// The pose for a state. `legLength` is hip to sole, so a swung leg can keep
/// the other foot on the ground.
Pose PoseOf(const State& s, float legLength);

}  // namespace kick::motion
