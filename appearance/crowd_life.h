#pragma once
/// A little life in the stands, cheap to draw: a few supporters' flags sway
/// slowly (turned in steps of 4 degrees, so most frames redraw nothing of them),
/// and after each goal a wave of raised arms runs along the crowd, stretch by
/// stretch, while the goal is celebrated. Drawing state only.
#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class GameObject;

class CrowdLife : public Component {
  KICK_COMPONENT(CrowdLife);
  static constexpr bool kDrawingOnly = true;

 public:
  /// Stretches of raised arms from left to right, hidden until a goal.
  std::vector<Ref<GameObject>> wave;
  /// Flags on poles; each sways about the foot of its pole.
  std::vector<Ref<GameObject>> banners;
  /// Seconds of one sway, there and back.
  float swayPeriod = 8;
  /// Degrees either way.
  float swayDegrees = 8;

  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

  /// Seconds since the latest wave began; negative before the first.
  double sinceWave() const { return waveAt_ < 0 ? -1 : now_ - waveAt_; }

 private:
  double waveAt_ = -1;
  double now_ = 0;
  std::int32_t goals_ = -1;  // goals of both sides at the last frame
  bool waveShown_ = true;  // hide the stretches once at the start
};

/// How far a wave has raised the arms of stretch `i` of `n`, `t` seconds after
/// the goal: 0 down, 1 all up. A pure rule, so tests can read it.
float WaveLift(double t, int i, int n);

}  // namespace kick
