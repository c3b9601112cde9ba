// The tutorial writes the match's push times out in words; they must be the
// numbers the match plays with.
#include <gtest/gtest.h>

#include <sstream>

#include "app/register.h"
#include "players/player.h"
#include "players/push.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

std::string Seconds(float s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

TEST(Tutorial, StatesThePushTimesTheMatchUses) {
  Engine engine(QuietConfig(BuiltAssets()));
  RegisterGameComponents(engine.registry());
  ASSERT_TRUE(engine.LoadSceneNow("Game"));
  const float playerDelay = engine.Find("Player")->GetComponent<Player>()->delay;
  const Push* push = engine.Find("PushZoneAI")->GetComponent<Push>();
  ASSERT_NE(push, nullptr);
  // Read before the load: the match's objects go with it.
  const float thrown = push->delay, recharge = push->recharge;
  ASSERT_TRUE(engine.LoadSceneNow("Tutorial"));
  const std::string yours = engine.Find("RulePush")->GetComponent<Text>()->text();
  const std::string theirs = engine.Find("RulePushed")->GetComponent<Text>()->text();
  EXPECT_NE(yours.find(Seconds(playerDelay) + " second"), std::string::npos) << yours;
  EXPECT_NE(theirs.find(Seconds(thrown) + " second"), std::string::npos) << theirs;
  EXPECT_NE(theirs.find(Seconds(recharge) + " seconds to push again"), std::string::npos) << theirs;
}

}  // namespace
}  // namespace kick::test
