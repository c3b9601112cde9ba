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

}  // namespace
}  // namespace kick::test
