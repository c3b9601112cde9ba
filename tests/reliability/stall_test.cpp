// A game coming back after a long stall (the app was in the background): the
// frame catches up a capped number of physics steps and the match goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/register.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/time.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

class StepCounter : public Component {
 public:
  int steps = 0;
  void OnPhysicsStep() override { ++steps; }
};

bool Finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

TEST(Stall, TenSecondsAwayRunsACappedNumberOfStepsAndTheMatchGoesOn) {
  Engine engine(QuietConfig(BuiltAssets()));
  RegisterGameComponents(engine.registry());
  ASSERT_TRUE(engine.LoadSceneNow("Game"));
  auto& counter = engine.CreateObject("StepCounter").AddComponent<StepCounter>();
  RunSeconds(engine, 2.0);
  ASSERT_NE(engine.FindWithTag("Ball"), nullptr);
  const std::size_t log_before = engine.log().lines().size();

  counter.steps = 0;
  engine.Frame(10.0f);
  EXPECT_GT(counter.steps, 0);
  EXPECT_LE(counter.steps, Time::kMaxStepsPerFrame);

  // The backlog is dropped, not paid back over the following frames.
  counter.steps = 0;
  engine.Frame(1.0f / 60.0f);
  EXPECT_LE(counter.steps, 1);

  RunSeconds(engine, 5.0);
  GameObject* ball = engine.FindWithTag("Ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_TRUE(Finite(ball->position()));
  for (const auto& object : engine.objects()) EXPECT_TRUE(Finite(object->position())) << object->name();
  EXPECT_EQ(engine.activeScene(), "Game");
  EXPECT_EQ(engine.log().lines().size(), log_before) << engine.log().lines().back();
}

// A ball falling for two seconds of game time: how far it fell, and how much
// game time the clock counted.
struct Fall {
  double seconds = 0;
  float drop = 0;
  int steps = 0;
};

Fall FallFor(float frameSeconds, int frames) {
  test::SceneFixture f;
  f.Load("Fall", R"({"objects": [{"name": "Ball", "position": [0, 0], "body": {},
                                  "colliders": [{"shape": "circle", "radius": 0.2}]}]})");
  auto& counter = f.engine->CreateObject("Counter").AddComponent<StepCounter>();
  const double start = f.engine->time().now();
  for (int i = 0; i < frames; ++i) f.engine->Frame(frameSeconds);
  return {f.engine->time().now() - start, -f.engine->Find("Ball")->position().y, counter.steps};
}

TEST(Clock, ASlowFrameRateKeepsGameTimeAndPhysicsTogether) {
  // 2 s of frames at 60, at 4 (the slowest --fps takes) and at 2 a second.
  const Fall smooth = FallFor(1.0f / 60, 120);
  const Fall slow = FallFor(0.25f, 8);
  const Fall slower = FallFor(0.5f, 4);
  EXPECT_NEAR(smooth.seconds, 2.0, 1e-4);
  EXPECT_NEAR(slow.seconds, 2.0, 1e-4) << "a frame of 0.25 s is within what one frame may step";
  EXPECT_EQ(slow.steps, smooth.steps);
  EXPECT_NEAR(slow.drop, smooth.drop, 0.05f * smooth.drop);
  // Beyond what a frame may step, game time counts only the steps taken: the
  // clock, the routines and the physics stay together.
  EXPECT_NEAR(slower.seconds, slower.steps * Time::kFixedStep, 1e-4);
  EXPECT_EQ(slower.steps, 4 * Time::kMaxStepsPerFrame);
}

TEST(Clock, ATenSecondStallAdvancesGameTimeOnlyByTheStepsItTakes) {
  test::SceneFixture f;
  f.Load("Still", R"({"objects": []})");
  auto& counter = f.engine->CreateObject("Counter").AddComponent<StepCounter>();
  f.engine->Frame(1.0f / 60);
  const int before = counter.steps;
  f.engine->Frame(10.0f);
  EXPECT_EQ(counter.steps - before, Time::kMaxStepsPerFrame);
  // The clock has counted exactly the steps run since the start, the part of
  // a step the first frame left over included: nothing of the stall is owed.
  EXPECT_NEAR(f.engine->time().now(), counter.steps * Time::kFixedStep, 1e-4);
  EXPECT_LT(f.engine->time().deltaTime(), Time::kMaxStepsPerFrame * Time::kFixedStep + 1e-4);
  counter.steps = 0;
  f.engine->Frame(1.0f / 60);
  EXPECT_LE(counter.steps, 1);
}

}  // namespace
}  // namespace kick::test
