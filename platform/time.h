#pragma once
/// Game time as the engine keeps it. All game-facing time is scaled: with a time
/// scale of 0 nothing advances but the frame counter.
#include <cstdint>

namespace kick {

class Time {
 public:
  /// Length of one physics step, seconds of scaled time.
  static constexpr float kFixedStep = 0.02f;
  /// Most physics steps a single frame may run: 0.3 s, so a window drawing only
  /// a few frames a second still plays at the clock's pace. A longer frame (an
  /// app suspended on a phone) advances game time only by these steps.
  static constexpr int kMaxStepsPerFrame = 15;
  /// Waits end when scaled time has reached their end within this margin, so that
  /// sixty frames of 1/60 s count as the full second they are.
  static constexpr double kEpsilon = 1e-6;

  /// Seconds of scaled time in the current frame; inside a physics-step hook,
  /// the fixed step.
  float deltaTime() const { return inPhysicsStep_ ? kFixedStep : delta_; }
  /// Scaled seconds since the engine started.
  double now() const { return now_; }
  /// Real seconds of the current frame, whatever the time scale.
  float unscaledDeltaTime() const { return unscaledDelta_; }
  float timeScale() const { return timeScale_; }
  /// Frames run so far; the first frame is 1.
  std::uint64_t frame() const { return frame_; }
  bool inPhysicsStep() const { return inPhysicsStep_; }

  /// Global multiplier of game time; the game uses 0 (paused) and 1. Negative
  /// values would run time backwards and are taken as 0.
  void SetTimeScale(float s) { timeScale_ = s > 0 ? s : 0; }

 private:
  friend class Engine;
  double now_ = 0;
  float delta_ = 0;
  float unscaledDelta_ = 0;
  float timeScale_ = 1;
  std::uint64_t frame_ = 0;
  bool inPhysicsStep_ = false;
};

}  // namespace kick
