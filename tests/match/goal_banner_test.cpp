// The goal celebration says who scored: the scorer's flag and name plate under
// it, and its own banner for a goal of the computer.
#include <gtest/gtest.h>

#include <string>

#include "appearance/goal_banner.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

// Plays goals on the real "Game" scene and reads back which sprites the celebration and its badge
// show. Both tests score through MatchScene, run one more frame and compare the sprite paths with
// a table of expected ones. The first builds a new match for each side and follows the badge until
// it is hidden again. The second keeps one match through three goals, so it waits out each goal
// pause and celebration before it scores again.
TEST(GoalBannerShows, TheScorersFlagAndPlateAndTheComputersOwnBanner) {
  struct Case {
    const char* zone;
    int scorer;
    const char* flag;
    const char* plate;
    const char* banner;
  };
  for (const Case& c : {Case{"GoalsRight", 1, "sprites/flags/japan.svg", "sprites/plates/japan.svg",
                             "sprites/fx/celebration.svg"},
                        Case{"GoalsLeft", -1, "sprites/flags/usa.svg", "sprites/plates/usa.svg",
                             "sprites/fx/celebration_conceded.svg"}}) {
    SCOPED_TRACE(c.zone);
    MatchScene m;
    // The computer plays for the sixth team, the person for the first.
    m.e->prefs().SetInt("teamFlagAI", 6);
    // The MatchScene constructor has already run the start-up frame, so both choices arrive after
    // it, with 30 frames to go before the goal.
    m.e->prefs().SetInt("teamNameAI", 6);
    RunFrames(*m.e, 30);
    auto sprite = [&](const char* name) { return m.Obj(name).GetComponent<SpriteRenderer>(); };
    EXPECT_FALSE(sprite("GoalBadgeFlag")->enabled()) << "nothing shown before a goal";
    ASSERT_GE(m.ScoreInto(c.zone), 0);
    RunFrames(*m.e, 1);
    EXPECT_EQ(m.Obj("GoalBadge").GetComponent<GoalBanner>()->scorer(), c.scorer);
    EXPECT_TRUE(sprite("GoalBadgeFlag")->enabled());
    EXPECT_TRUE(sprite("GoalBadgePlate")->enabled());
    EXPECT_EQ(sprite("GoalBadgeFlag")->sprite.path, c.flag);
    EXPECT_EQ(sprite("GoalBadgePlate")->sprite.path, c.plate);
    // Obj throws for a missing object, so this check turns a lost celebration into a plain test
    // failure before sprite looks it up.
    ASSERT_TRUE(m.Exists("GoalCelebration"));
    EXPECT_EQ(sprite("GoalCelebration")->sprite.path, c.banner);
    // Gone with the celebration.
    m.FrameWhen([&] { return !m.Exists("GoalCelebration"); }, 3);
    RunFrames(*m.e, 2);
    EXPECT_FALSE(sprite("GoalBadgeFlag")->enabled());
    EXPECT_FALSE(sprite("GoalBadgePlate")->enabled());
  }
}

TEST(GoalBannerShows, EachGoalOfAMatchItsOwnBannerOnTheSameKeptCelebration) {
  MatchScene m;
  RunFrames(*m.e, 30);
  EXPECT_EQ(m.e->readyCopies("GoalCelebration"), 1u) << "built before the first goal";
  GameObject* first = nullptr;
  struct Goal {
    const char* zone;
    const char* banner;
  };
  // Computer, person, computer: the third goal shows that the reused object changes back to a
  // banner it has already worn.
  for (const Goal& g : {Goal{"GoalsLeft", "sprites/fx/celebration_conceded.svg"},
                        Goal{"GoalsRight", "sprites/fx/celebration.svg"},
                        Goal{"GoalsLeft", "sprites/fx/celebration_conceded.svg"}}) {
    SCOPED_TRACE(g.zone);
    // Kickoff first: a goal counts only in live play.
    ASSERT_GE(m.FrameWhen([&] { return !m.gc().isScore; }, 10), 0);
    ASSERT_GE(m.ScoreInto(g.zone), 0);
    RunFrames(*m.e, 1);
    GameObject* copy = m.e->Find("GoalCelebration");
    ASSERT_NE(copy, nullptr);
    // The first pass stores the address, and later passes must find the celebration at that same
    // address.
    if (!first) first = copy;
    EXPECT_EQ(copy, first) << "the celebration is the kept one, not a new copy";
    auto* r = copy->GetComponent<SpriteRenderer>();
    EXPECT_EQ(r->sprite.path, g.banner);
    EXPECT_LT(r->size.x, 6.4f) << "it pops in again from small";
    ASSERT_GE(m.FrameWhen([&] { return !m.Exists("GoalCelebration"); }, 3), 0);
  }
}

}  // namespace
}  // namespace kick::test
