// The match on the shipped "Game" scene: the clock, goals and the kickoff, the end
// of the match, and the score that outlives the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "players/ai.h"
#include "players/player.h"
#include "match_state/tuning.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

// Frame arithmetic of the match on frames of 1/60 s. The clock's first wait
// begins on the start-up frame, frame 1, and each step wakes 60 frames after the
// one before: step k on frame 1 + 60k. The HUD is written by the frame hook,
// which runs before routines, so the label shows a step from the frame after it.
// A 3 s wait is 180 frames, and a scene load takes effect on the next frame.

TEST(MatchClock, Shows90ForTheFirstSecondAnd0ForAWholeSecondBeforeTheFinalWhistle) {
  MatchScene m;
  ASSERT_EQ(m.frame(), kStartUpFrame);
  EXPECT_EQ(m.Label("Clock"), "90");
  // Step 1 on frame 61, shown from frame 62: "90" on frames 1 to 61.
  EXPECT_EQ(m.FrameWhen([&] { return m.Label("Clock") != "90"; }, 2), kStartUpFrame + kSecond + 1);
  EXPECT_EQ(m.Label("Clock"), "89");

  // It goes down by one per second, "0" is reached 90 s into the match (step 90
  // on frame 5401, shown from 5402)...
  EXPECT_EQ(m.FrameWhen([&] { return m.Label("Clock") == "0"; }, 95), kStartUpFrame + 90 * kSecond + 1);
  EXPECT_EQ(m.Plays("SoundFinalWhistle"), 0);
  EXPECT_FALSE(m.gc().EndMatch);

  // ...and stays up for a whole second until the final whistle ends the match:
  // step 91 on frame 5461 finds 0, so "0" shows on the sixty frames 5402 to 5461.
  bool labelHeld = true;
  const long whistle = m.FrameWhen([&] { return m.Plays("SoundFinalWhistle") == 1; }, 3,
                                   [&] { labelHeld = labelHeld && m.Label("Clock") == "0"; });
  EXPECT_EQ(whistle, kStartUpFrame + 91 * kSecond);
  EXPECT_TRUE(labelHeld);
  EXPECT_TRUE(m.gc().EndMatch);
  EXPECT_FALSE(m.Logged("EndGame"));

  // "EndGame" is asked for 3 s after the whistle and replaces the match on the next frame.
  EXPECT_EQ(m.FrameWhen([&] { return m.Logged("EndGame"); }, 4), whistle + 3 * kSecond);
  EXPECT_EQ(m.e->activeScene(), "Game");
  EXPECT_EQ(m.FrameWhen([&] { return m.e->activeScene() == "EndGame"; }, 1), whistle + 3 * kSecond + 1);
  EXPECT_TRUE(m.Logged("EndGame"));
}

struct GoalCase {
  const char* zone;
  bool byPlayer;
  const char* crowd;  // the sound that plays
  const char* silent;  // the one that does not
};

void PrintTo(const GoalCase& c, std::ostream* os) { *os << c.zone; }

class MatchGoal : public ::testing::TestWithParam<GoalCase> {};

TEST_P(MatchGoal, CountsOnceWithItsCelebrationAndKicksOffThreeSecondsLater) {
  const GoalCase& c = GetParam();
  MatchScene m;
  RunFrames(*m.e, 30);
  // Characters away from their spots, to see the kickoff put them back.
  m.Obj("Player").SetPosition({-2, -2.2f});
  m.Obj("AI").SetPosition({3, -2.2f});
  ASSERT_GE(m.ScoreInto(c.zone), 0);
  const long goal = m.frame();
  const std::string clockAtGoal = m.Label("Clock");

  EXPECT_EQ(GameController::number_GoalsLeft, c.byPlayer ? 1 : 0);
  EXPECT_EQ(GameController::number_GoalsRight, c.byPlayer ? 0 : 1);
  EXPECT_TRUE(m.gc().isScore);
  EXPECT_EQ(m.Plays("SoundWhistle"), 1);
  EXPECT_EQ(m.Plays(c.crowd), 1);
  EXPECT_EQ(m.Plays(c.silent), 0);
  EXPECT_EQ(m.Plays("SoundConfetti"), 1);
  EXPECT_TRUE(m.Active("PanelConfetti"));
  ASSERT_TRUE(m.Exists("GoalCelebration"));
  EXPECT_FLOAT_EQ(m.Obj("GoalCelebration").position().x, 0);
  EXPECT_FLOAT_EQ(m.Obj("GoalCelebration").position().y, 2);
  EXPECT_EQ(m.Label("ScoreLeft"), c.byPlayer ? "1" : "0");
  EXPECT_EQ(m.Label("ScoreRight"), c.byPlayer ? "0" : "1");

  // In again during the goal pause: nothing more.
  m.BallTo({0, 0}, 3);
  m.BallInto(c.zone, 3);
  EXPECT_EQ(GameController::number_GoalsLeft + GameController::number_GoalsRight, 1);
  EXPECT_EQ(m.Plays("SoundWhistle"), 1);
  EXPECT_EQ(m.Plays(c.crowd), 1);
  EXPECT_EQ(m.Plays("SoundConfetti"), 1);

  // The kickoff comes 180 frames after the goal's frame. The clock runs on
  // through the pause: 180 frames always hold three of its steps, one per 60.
  EXPECT_EQ(m.FrameWhen([&] { return !m.gc().isScore; }, 4), goal + 3 * kSecond);
  EXPECT_EQ(std::stoi(m.Label("Clock")), std::stoi(clockAtGoal) - 3);
  // The celebration ends itself.
  EXPECT_FALSE(m.Exists("GoalCelebration"));

  // Right after the kickoff: everything on its spot, the ball at rest.
  EXPECT_FLOAT_EQ(m.ball().position().x, 0);
  EXPECT_FLOAT_EQ(m.ball().position().y, tuning::kBallSpot.y);
  EXPECT_FLOAT_EQ(m.Obj("AI").position().x, tuning::kAISpot.x);
  EXPECT_FLOAT_EQ(m.Obj("AI").position().y, tuning::kAISpot.y);
  EXPECT_FLOAT_EQ(m.Obj("Player").position().x, tuning::kPlayerSpot.x);
  EXPECT_FLOAT_EQ(m.Obj("Player").position().y, tuning::kPlayerSpot.y);
  EXPECT_EQ(m.ballBody().velocity(), Vec2(0, 0));

  // Over the next physics step only the person's goal gives the ball a push:
  // velocity change = force x step / mass, on top of gravity.
  const float mass = m.ballBody().actualMass();
  m.e->Frame(Time::kFixedStep);
  const Vec2 v = m.ballBody().velocity();
  const float g = m.e->physics().gravity().y * Time::kFixedStep;
  const Vec2 push = c.byPlayer ? tuning::kKickoffPush * (Time::kFixedStep / mass) : Vec2(0, 0);
  EXPECT_NEAR(v.x, push.x, 0.02);
  EXPECT_NEAR(v.y, push.y + g, 0.02);
}

INSTANTIATE_TEST_SUITE_P(BothSides, MatchGoal,
                         ::testing::Values(GoalCase{"GoalsRight", true, "SoundGoal", "SoundBoo"},
                                           GoalCase{"GoalsLeft", false, "SoundBoo", "SoundGoal"}),
                         [](const auto& p) { return std::string(p.param.byPlayer ? "Person" : "Computer"); });

TEST(MatchGoals, TheConfettiPanelHidesAfterPartySeconds) {
  MatchScene m;
  const float party = m.ball().GetComponent<Ball>()->party;
  ASSERT_GE(m.ScoreInto("GoalsRight"), 0);
  const long goal = m.frame();
  ASSERT_TRUE(m.Active("PanelConfetti"));
  EXPECT_EQ(m.FrameWhen([&] { return !m.Active("PanelConfetti"); }, party + 1), goal + WaitFrames(party));
}

TEST(MatchEnd, AGoalAtZeroCountsWithoutKickoffAndTheScoreOutlivesTheScene) {
  MatchScene m;
  ASSERT_GT(m.Until([&] { return m.Label("Clock") == "0"; }, 95), 0);
  ASSERT_GE(m.ScoreInto("GoalsRight"), 0);
  const long goal = m.frame();
  EXPECT_EQ(m.Label("Clock"), "0");
  EXPECT_EQ(GameController::number_GoalsLeft, 1);
  EXPECT_EQ(m.Plays("SoundGoal"), 1);

  // The match ends during the goal pause (on frame 5461): the pause still ends
  // 180 frames after the goal, but nobody kicks off.
  ASSERT_EQ(m.FrameWhen([&] { return !m.gc().isScore; }, 4), goal + 3 * kSecond);
  EXPECT_TRUE(m.gc().EndMatch);
  EXPECT_GT(m.ball().position().x, 7) << "the ball stays in the goal";
  // After the final whistle the goal zone counts nothing.
  m.BallTo({0, 0}, 2);
  m.BallInto("GoalsLeft");
  EXPECT_EQ(GameController::number_GoalsRight, 0);
  EXPECT_EQ(m.Plays("SoundBoo"), 0);
  EXPECT_EQ(m.Plays("SoundWhistle"), 1);

  // The final whistle on frame 5461, "EndGame" 180 frames and one load later.
  ASSERT_EQ(m.FrameWhen([&] { return m.e->activeScene() == "EndGame"; }, 5), kStartUpFrame + 94 * kSecond + 1);
  RunFrames(*m.e, 5);
  EXPECT_EQ(GameController::number_GoalsLeft, 1);
  EXPECT_EQ(GameController::number_GoalsRight, 0);
  EXPECT_FALSE(GameController::instance);

  // The next match starts at 0 to 0 with its own controller.
  ASSERT_TRUE(m.e->LoadSceneNow("Game"));
  m.e->Frame(kFrame);
  EXPECT_EQ(GameController::number_GoalsLeft, 0);
  EXPECT_EQ(GameController::number_GoalsRight, 0);
  EXPECT_EQ(GameController::instance.get(), &m.gc());
  EXPECT_EQ(m.Label("ScoreLeft"), "0");
}

TEST(MatchRegistration, ASecondControllerDoesNotReplaceTheFirst) {
  SmallScene s;
  s.Load(R"({"objects": [
    {"name": "First", "components": [{"class": "GameController"}]},
    {"name": "Second", "components": [{"class": "GameController"}]}]})");
  auto* first = s.Obj("First").GetComponent<GameController>();
  EXPECT_EQ(GameController::instance.get(), first);
  // Not even one created later, in code.
  auto& late = s.engine().CreateObject("Late").AddComponent<GameController>();
  EXPECT_NE(GameController::instance.get(), &late);
  EXPECT_EQ(GameController::instance.get(), first);
}

TEST(MatchRegistration, AStartUpWithoutTaggedObjectsOrReferencesRunsOn) {
  // A bare controller: no HUD, no sounds, no ball or characters. The clock
  // still runs, a kickoff has nothing to move, and nothing is logged as an error.
  SmallScene s;
  s.Load(R"({"objects": [{"name": "GameController", "components": [{"class": "GameController"}]}]})");
  RunFrames(s.engine(), 2);
  auto& gc = *s.Obj("GameController").GetComponent<GameController>();
  gc.ContinueMatch(true);
  gc.WhistleSound();
  RunSeconds(s.engine(), 3.5);
  EXPECT_FLOAT_EQ(gc.timeMatch, 87);
  EXPECT_FALSE(gc.isScore);
  for (const auto& line : s.engine().log().lines()) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

}  // namespace
}  // namespace kick::test
