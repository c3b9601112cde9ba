// The end-to-end script tests/e2e/two_fingers.script, run in-process: the
// script's own expectations can see controls and labels but not where the
// character is, so this reads the character's place from the script's dumps.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/layout.h"
#include "platform/script.h"
#include "platform/time.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

/// Frames of 1/60 s with no events and no pictures, like the headless back end.
class SilentBackend : public Backend {
 public:
  bool PollEvents(Engine&) override { return true; }
  float NextFrameSeconds() override { return 1.0f / 60.0f; }
  void Present(Engine&) override {}
  bool Screenshot(Engine&, const std::filesystem::path&, std::string* error) override {
    *error = "no screenshots here";
    return false;
  }
};

struct Character {
  float x = 0, y = 0, vx = 0, vy = 0, speed = 0;
};

Character PlayerIn(const std::string& dumpLine) {
  const auto dump = nlohmann::json::parse(dumpLine);
  for (const auto& o : dump.at("objects")) {
    if (o.at("name") != "Player") continue;
    Character c{o.at("position")[0], o.at("position")[1], o.at("velocity")[0], o.at("velocity")[1]};
    for (const auto& comp : o.at("components"))
      if (comp.at("class") == "Player") c.speed = comp.at("fields").at("speed");
    return c;
  }
  ADD_FAILURE() << "no Player in the dump";
  return {};
}

TEST(TwoFingers, OneHoldsRunRightWhileTheOtherTapsJump) {
  Engine e(QuietConfig(BuiltAssets()));
  RegisterGameComponents(e.registry());
  ASSERT_TRUE(e.LoadSceneNow("Menu"));
  SilentBackend backend;
  Input input;
  input.SetScreen(Screen::ForPixels(1920, 1080));  // the headless window
  std::ostringstream out, err;
  ScriptRunner runner(e, backend, input, ScriptConfig{60, {}}, out, err);
  ASSERT_EQ(runner.RunFile(KICKABOUT_SOURCE_DIR "/tests/e2e/two_fingers.script"), 0) << err.str();

  std::vector<Character> at;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("{")) at.push_back(PlayerIn(line));
  ASSERT_EQ(at.size(), 5u) << out.str();
  const Character &settled = at[0], &running = at[1], &jumped = at[2], &released = at[3], &landed = at[4];
  const float run = settled.speed * Time::kFixedStep;
  ASSERT_GT(run, 0);

  EXPECT_NEAR(settled.vx, 0, 1e-3);
  // On the ground friction takes a little off each step's speed.
  EXPECT_GT(running.vx, run / 2);
  EXPECT_GT(running.x, settled.x + 0.2f * run / 2);
  // In the air the held finger still drives it, at exactly its speed.
  EXPECT_GT(jumped.y, settled.y + 0.5f) << "it left the ground";
  EXPECT_NEAR(jumped.vx, run, 1e-3) << "the tap of the other finger let go of nothing";
  EXPECT_GT(jumped.x, running.x);
  // Finger 1 up: it stops, still in the air, and lands where it stopped.
  EXPECT_GT(released.y, settled.y + 0.5f);
  EXPECT_NEAR(released.vx, 0, 1e-4);
  EXPECT_NEAR(landed.y, settled.y, 0.05);
  EXPECT_NEAR(landed.x, released.x, 0.01);
}

}  // namespace
}  // namespace kick::test
