#include "appearance/crowd_life.h"

#include <algorithm>
#include <cmath>

#include "match_state/match_state.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

namespace {

constexpr double kPi = 3.14159265358979;
// The wave crosses the stands in about two seconds, inside the goal pause.
constexpr double kFirstAt = 0.25;
constexpr double kCrossing = 2.1;
constexpr double kHalfWidth = 0.4;

}  // namespace

float WaveLift(double t, int i, int n) {
  if (n <= 0 || t < 0) return 0;
  const double at = kFirstAt + kCrossing * (n > 1 ? static_cast<double>(i) / (n - 1) : 0);
  const double d = std::fabs(t - at) / kHalfWidth;
  if (d >= 1) return 0;
  return static_cast<float>(0.5 + 0.5 * std::cos(d * kPi));
}

void CrowdLife::VisitFields(FieldVisitor& v) {
  v.Field("wave", wave);
  v.Field("banners", banners);
  v.Field("swayPeriod", swayPeriod);
  v.Field("swayDegrees", swayDegrees);
}

void CrowdLife::OnFirstFrame() { OnFrame(); }

void CrowdLife::OnFrame() {
  now_ = engine().time().now();
  // A goal shows as a higher count; a new match counting from 0 is none.
  const std::int32_t goals = MatchState::score.left + MatchState::score.right;
  if (goals_ >= 0 && goals > goals_) waveAt_ = now_;
  goals_ = goals;

  const int n = static_cast<int>(wave.size());
  // Outside a wave the stretches stay hidden and need nothing each frame.
  const bool waving = waveAt_ >= 0 && now_ - waveAt_ < 3.5;
  for (int i = 0; i < (waving || waveShown_ ? n : 0); ++i) {
    GameObject* o = wave[i].get();
    SpriteRenderer* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
    if (!r) continue;
    const float lift = waveAt_ < 0 ? 0 : WaveLift(now_ - waveAt_, i, n);
    r->SetEnabled(lift > 0);
    r->color.a = static_cast<std::uint8_t>(std::lround(255 * lift));
    r->offset = {0, 0.12f * lift};
  }
  waveShown_ = waving;

  for (std::size_t i = 0; i < banners.size(); ++i) {
    GameObject* o = banners[i].get();
    SpriteRenderer* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
    if (!r || !(swayPeriod > 0)) continue;
    const double phase = 2 * kPi * (now_ / swayPeriod + 0.37 * static_cast<double>(i));
    // In steps of 4 degrees, the steps the drawer keeps turned copies in: a
    // flag moves a step a second or so and the frames between redraw nothing.
    const float deg = 4 * std::round(swayDegrees * static_cast<float>(std::sin(phase)) / 4);
    // Turn about the foot of the pole (the sprite's bottom, near its left).
    const float a = deg * static_cast<float>(kPi / 180);
    const Vec2 foot{-0.34f * r->size.x, -0.5f * r->size.y};
    const Vec2 turned{foot.x * std::cos(a) - foot.y * std::sin(a), foot.x * std::sin(a) + foot.y * std::cos(a)};
    r->turn = deg;
    r->offset = foot - turned;
  }
}

}  // namespace kick
