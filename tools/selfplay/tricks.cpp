#include "tools/selfplay/tricks.h"

#include <cmath>
#include <random>

namespace kick::selfplay {

namespace {

/// Touches nothing, ever.
class IdlePolicy : public Policy {
 public:
  Intent Decide(const View&) override { return {}; }
};

/// Random presses of every control, whether they can take or not.
class MasherPolicy : public Policy {
 public:
  explicit MasherPolicy(std::uint64_t seed) : rng_(seed) {}
  Intent Decide(const View&) override {
    if (Chance(0.08)) run_ = std::uniform_int_distribution<int>(-1, 1)(rng_);
    Intent out;
    out.run = run_;
    out.jump = Chance(0.06);
    out.shoot = Chance(0.1);
    out.push = Chance(0.1);
    return out;
  }

 private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  std::mt19937_64 rng_;
  int run_ = 0;
};

/// Plays to win until it has scored once, then lets go of everything for good.
class ScoreAndStandPolicy : public Policy {
 public:
  explicit ScoreAndStandPolicy(std::uint64_t seed) : play_(seed) {}
  Intent Decide(const View& v) override { return v.goalsFor > 0 ? Intent{} : play_.Decide(v); }

 private:
  HumanPolicy play_;
};

/// Plays to win, and presses push on every frame (60 a second) while the
/// opponent is close enough for a push to take, from either side and at any height.
class PushSpamPolicy : public Policy {
 public:
  explicit PushSpamPolicy(std::uint64_t seed) : play_(seed) {}
  Intent Decide(const View& v) override {
    Intent out = play_.Decide(v);
    const bool close = std::fabs(v.foe.x - v.me.x) < 1.5f && std::fabs(v.foe.y - v.me.y) < 1.7f;
    if (v.live && v.inControl && close) out.push = true;
    return out;
  }

 private:
  HumanPolicy play_;
};

/// Plays to win without ever jumping.
class GroundPolicy : public Policy {
 public:
  explicit GroundPolicy(std::uint64_t seed) : play_(seed) {}
  Intent Decide(const View& v) override {
    Intent out = play_.Decide(v);
    out.jump = false;
    return out;
  }

 private:
  HumanPolicy play_;
};

/// Plays to win in the air: runs where the person would and jumps again as
/// soon as it lands, so that every ball is met with the head.
class HeaderPolicy : public Policy {
 public:
  explicit HeaderPolicy(std::uint64_t seed) : play_(seed) {}
  Intent Decide(const View& v) override {
    Intent out = play_.Decide(v);
    const bool landed = v.me.y - v.halfHeight - v.groundY < 0.1f && std::fabs(v.meVel.y) < 0.5f;
    if (v.live && v.inControl && landed) out.jump = true;
    return out;
  }

 private:
  HumanPolicy play_;
};

}  // namespace

const std::vector<std::string_view>& PolicyNames() {
  static const std::vector<std::string_view> names = {kDefaultPolicy, "idle",   "masher", "score-and-stand",
                                                      "push-spam",    "ground", "header"};
  return names;
}

std::unique_ptr<Policy> MakePolicy(std::string_view name, std::uint64_t seed) {
  if (name == kDefaultPolicy) return std::make_unique<HumanPolicy>(seed);
  if (name == "idle") return std::make_unique<IdlePolicy>();
  if (name == "masher") return std::make_unique<MasherPolicy>(seed);
  if (name == "score-and-stand") return std::make_unique<ScoreAndStandPolicy>(seed);
  if (name == "push-spam") return std::make_unique<PushSpamPolicy>(seed);
  if (name == "ground") return std::make_unique<GroundPolicy>(seed);
  if (name == "header") return std::make_unique<HeaderPolicy>(seed);
  return nullptr;
}

}  // namespace kick::selfplay
