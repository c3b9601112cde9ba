#pragma once
// Helpers for the match suites: the real "Game" scene from the built assets, or a
// small scene of a test's own, with every game class registered.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "app/register.h"
#include "match/ball.h"
#include "match/game_controller.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/sound.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick::test {

constexpr float kFrame = 1.0f / 60.0f;
/// Frames of kFrame in one second of game time: sixty of them make the full second.
constexpr long kSecond = 60;
/// The frame a freshly loaded match runs its start-up on, the engine's first.
constexpr long kStartUpFrame = 1;

/// How many frames of kFrame a wait of `seconds` lasts, for waits whose length
/// comes from a scene: it ends on the first frame whose scaled time is at or past
/// its end (to within the engine's margin), and never in the frame it began.
inline long WaitFrames(double seconds) {
  long n = 1;
  while (static_cast<double>(n) * kFrame + Time::kEpsilon < seconds) ++n;
  return n;
}

/// Runs frames until `done` holds, at most `limit` seconds; returns the seconds
/// of game time that took, or -1 when it never held.
inline double RunUntil(Engine& e, const std::function<bool()>& done, double limit,
                       const std::function<void()>& eachFrame = {}) {
  double t = 0;
  while (t < limit + 1e-9) {
    if (done()) return t;
    e.Frame(kFrame);
    t += kFrame;
    if (eachFrame) eachFrame();
  }
  return done() ? t : -1;
}

/// Two vectors within `tolerance` on each axis; the message gives both.
inline ::testing::AssertionResult Near(Vec2 got, Vec2 want, float tolerance = 1e-3f) {
  if (std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << "), want (" << want.x << ", "
                                       << want.y << ") within " << tolerance;
}

/// The match states the characters' and sensors' rules tell apart.
enum class Play { Live, GoalPause, Over };
inline const char* PlayName(Play p) { return p == Play::Live ? "Live" : p == Play::GoalPause ? "GoalPause" : "Over"; }
inline void PrintTo(Play p, std::ostream* os) { *os << PlayName(p); }
inline void SetPlay(GameController& gc, Play p) {
  gc.isScore = p == Play::GoalPause;
  gc.EndMatch = p == Play::Over;
}

/// Runs a test's check inside a physics step, after the hooks of every object of
/// the scene and before Box2D moves anything: it sees what the step's hooks
/// decided, before contacts, friction and gravity have had their say.
class StepProbe : public Component {
  KICK_COMPONENT(StepProbe);

 public:
  std::function<void()> check;
  void OnPhysicsStep() override {
    if (check) std::exchange(check, nullptr)();
  }
};

/// Lookups shared by the real scene and the small ones.
struct SceneAccess {
  virtual ~SceneAccess() = default;
  virtual Engine& engine() const = 0;

  GameObject& Obj(const std::string& name) const {
    GameObject* o = engine().Find(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  bool Exists(const std::string& name) const { return engine().Find(name) != nullptr; }
  std::string Label(const std::string& name) const { return Obj(name).GetComponent<Text>()->text(); }
  int Plays(const std::string& soundObject) const { return Obj(soundObject).GetComponent<SoundSource>()->playCount(); }
  bool Active(const std::string& name) const { return Obj(name).activeSelf(); }
  /// Presses and lets go over the button, as a finger would.
  void Click(const std::string& name) const {
    auto* b = Obj(name).GetComponent<Button>();
    ASSERT_NE(b, nullptr) << name;
    b->Press();
    b->Release(true);
  }
  bool Logged(const std::string& line) const { return engine().log().Contains(line); }
  /// The engine's frame counter: the frame that ran last.
  long frame() const { return static_cast<long>(engine().time().frame()); }
  /// Runs frames until `done` holds, at most `limit` seconds; returns the frame on
  /// which it first held (the current one if it holds already), or -1 when it never did.
  long FrameWhen(const std::function<bool()>& done, double limit, const std::function<void()>& eachFrame = {}) const {
    return RunUntil(engine(), done, limit, eachFrame) < 0 ? -1 : frame();
  }
};

/// The shipped "Game" scene, loaded and past its first frame.
struct MatchScene : SceneAccess {
  std::unique_ptr<Engine> e;
  explicit MatchScene(const std::string& scene = "Game") {
    e = std::make_unique<Engine>(QuietConfig(BuiltAssets()));
    RegisterGameComponents(e->registry());
    if (!e->LoadSceneNow(scene)) throw std::runtime_error(e->log().lines().back());
    e->Frame(kFrame);
  }
  Engine& engine() const override { return *e; }

  GameController& gc() const { return *Obj("GameController").GetComponent<GameController>(); }
  GameObject& ball() const { return Obj("Ball"); }
  Body& ballBody() const { return *ball().body(); }
  /// Puts the ball in the middle of a zone object and lets physics notice.
  void BallInto(const std::string& zone, int frames = 3) const {
    ball().SetPosition(Obj(zone).position());
    RunFrames(*e, frames);
  }
  /// Puts the ball into a goal zone and runs until the goal is counted; returns
  /// the seconds that took, or -1 when no goal was counted.
  double ScoreInto(const std::string& zone) const {
    ball().SetPosition(Obj(zone).position());
    return RunUntil(*e, [&] { return gc().isScore; }, 0.5);
  }
  void BallTo(Vec2 at, int frames = 3) const {
    ball().SetPosition(at);
    RunFrames(*e, frames);
  }
  double Until(const std::function<bool()>& done, double limit, const std::function<void()>& eachFrame = {}) const {
    return RunUntil(*e, done, limit, eachFrame);
  }

  /// Runs `n` frames as long as a physics step each: exactly one step per frame,
  /// whatever the step accumulator held before.
  void Step(int n = 1) const {
    for (int i = 0; i < n; ++i) e->Frame(Time::kFixedStep);
  }
  /// Runs exactly one physics step with `check` called inside it, after every
  /// hook of the scene (see StepProbe).
  void StepWith(std::function<void()> check) const {
    if (!probe_) probe_ = e->CreateObject("StepProbe").AddComponent<StepProbe>().ref<StepProbe>();
    probe_->check = std::move(check);
    Step();
    EXPECT_FALSE(probe_->check) << "no physics step ran";
  }
  /// Puts the ball somewhere in the air with a velocity and no gravity or
  /// damping, so that what a force did to it can be read off exactly.
  void FreeBall(Vec2 at, Vec2 velocity = {0, 0}) const {
    ball().SetPosition(at);
    ballBody().SetGravityScale(0);
    ballBody().SetLinearDamping(0);
    ballBody().SetVelocity(velocity);
  }
  /// What a force changes a body's velocity by over one physics step.
  static Vec2 Kick(Vec2 force, const Body& b) { return force * (Time::kFixedStep / b.actualMass()); }
  /// What gravity changes a body's velocity by over one physics step.
  Vec2 Fall(const Body& b) const { return e->physics().gravity() * (b.gravityScale() * Time::kFixedStep); }

 private:
  mutable Ref<StepProbe> probe_;
};

/// A small scene of a test's own over a scratch asset folder.
struct SmallScene : SceneAccess {
  SceneFixture f;
  SmallScene() { RegisterGameComponents(f.engine->registry()); }
  Engine& engine() const override { return *f.engine; }
  void Load(const std::string& json, const std::string& name = "Test") { f.Load(name, json); }
};

}  // namespace kick::test
