// The pause panel on the shipped "Game" scene: pause, resume, restart and exit,
// through the scene's own buttons.
#include <gtest/gtest.h>

#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

constexpr double kSlack = 2.5 * kFrame;

TEST(MatchPause, FreezesClockGoalPauseAndPhysicsWhileTheHudIsStillWritten) {
  MatchScene m;
  RunSeconds(*m.e, 2.5);
  ASSERT_GE(m.ScoreInto("GoalsRight"), 0);
  RunSeconds(*m.e, 1);
  const std::string clock = m.Label("Clock");
  m.ballBody().SetVelocity({3, 4});
  const Vec3 ballAt = m.ball().position();

  m.Click("ButtonPause");
  EXPECT_TRUE(m.Active("PanelPause"));
  EXPECT_EQ(m.e->time().timeScale(), 0);
  // Pausing again changes nothing.
  m.Click("ButtonPause");
  RunSeconds(*m.e, 10);
  EXPECT_EQ(m.Label("Clock"), clock);
  EXPECT_TRUE(m.gc().isScore) << "the goal pause stands still";
  EXPECT_EQ(m.ball().position(), ballAt);
  // The labels go on showing what the counters hold.
  GameController::number_GoalsRight = 4;
  m.e->Frame(kFrame);
  EXPECT_EQ(m.Label("ScoreRight"), "4");

  m.Click("ButtonResume");
  EXPECT_FALSE(m.Active("PanelPause"));
  EXPECT_EQ(m.e->time().timeScale(), 1);
  const double kickoff = m.Until([&] { return !m.gc().isScore; }, 4);
  // One second of the goal pause had passed before pausing: it resumes where it stood.
  EXPECT_NEAR(kickoff, 2.0, kSlack);
}

TEST(MatchPause, HoldsTheWaitBeforeEndGame) {
  MatchScene m;
  ASSERT_GT(m.Until([&] { return m.gc().EndMatch; }, 95), 0);
  RunSeconds(*m.e, 1);
  m.Click("ButtonPause");
  RunSeconds(*m.e, 20);
  EXPECT_EQ(m.e->activeScene(), "Game");
  m.Click("ButtonResume");
  const double rest = m.Until([&] { return m.e->activeScene() == "EndGame"; }, 4);
  EXPECT_NEAR(rest, 2.0, kSlack);
}

TEST(MatchRestart, DuringAGoalPauseZeroesAtOnceAndTheKickoffStillComes) {
  MatchScene m;
  RunSeconds(*m.e, 4);
  ASSERT_GE(m.ScoreInto("GoalsLeft"), 0);
  RunSeconds(*m.e, 1);
  m.Click("ButtonPause");
  // A ball in flight when paused flies on from the centre spot.
  m.ballBody().SetVelocity({2, 3});
  m.Click("ButtonRestart");
  EXPECT_EQ(m.ball().position(), Vec3(0, 2.35f, 0));
  EXPECT_EQ(m.ballBody().velocity(), Vec2(2, 3));
  EXPECT_FALSE(m.Active("PanelPause"));
  EXPECT_EQ(m.e->time().timeScale(), 1);
  m.e->Frame(kFrame);
  EXPECT_EQ(m.Label("ScoreLeft"), "0");
  EXPECT_EQ(m.Label("ScoreRight"), "0");
  EXPECT_EQ(m.Label("Clock"), "90");
  EXPECT_TRUE(m.gc().isScore) << "restart leaves the goal pause alone";

  const double kickoff = m.Until([&] { return !m.gc().isScore; }, 3);
  EXPECT_NEAR(kickoff, 2.0, kSlack);
  EXPECT_EQ(m.ball().position(), Vec3(0, 2.35f, 0));
  // The clock counts down from 90 again, one a second: no second clock runs.
  RunSeconds(*m.e, 3);
  EXPECT_EQ(m.Label("Clock"), "85");
}

TEST(MatchRestart, AfterTheFinalWhistleTheMatchStaysOverAndEndsAtNil) {
  MatchScene m;
  RunSeconds(*m.e, 1.5);
  ASSERT_GE(m.ScoreInto("GoalsRight"), 0);
  ASSERT_GT(m.Until([&] { return m.gc().EndMatch; }, 95), 0);
  RunSeconds(*m.e, 1);
  m.Click("ButtonPause");
  m.Click("ButtonRestart");
  m.e->Frame(kFrame);
  EXPECT_EQ(m.Label("Clock"), "90");
  EXPECT_EQ(m.Label("ScoreLeft"), "0");
  EXPECT_TRUE(m.gc().EndMatch);
  const double rest = m.Until([&] { return m.e->activeScene() == "EndGame"; }, 4);
  EXPECT_NEAR(rest, 2.0, 2 * kSlack);
  EXPECT_EQ(GameController::number_GoalsLeft, 0);
  EXPECT_EQ(GameController::number_GoalsRight, 0);
}

TEST(MatchExit, LogsMenuAtOnceAndLoadsItAfterTheDelay) {
  MatchScene m;
  RunSeconds(*m.e, 3);
  m.Click("ButtonPause");
  const float delay = m.gc().delay;
  ASSERT_GT(delay, 0);
  ASSERT_LT(delay, 1) << "the scene's exit delay should beat the clock's next step";
  m.Click("ButtonExit");
  EXPECT_TRUE(m.Logged("Menu"));
  EXPECT_EQ(m.gc().timeMatch, 0);
  EXPECT_FALSE(m.Active("PanelPause"));
  EXPECT_EQ(m.e->time().timeScale(), 1);
  m.e->Frame(kFrame);
  EXPECT_EQ(m.Label("Clock"), "0");

  const double t = m.Until([&] { return m.e->activeScene() == "Menu"; }, 2);
  EXPECT_NEAR(t, delay, kSlack);
  EXPECT_FALSE(m.Logged("EndGame"));
  RunSeconds(*m.e, 5);
  EXPECT_EQ(m.e->activeScene(), "Menu");
}

TEST(MatchExit, PanelButtonsDoNothingWhileThePanelIsHidden) {
  MatchScene m;
  RunSeconds(*m.e, 2.5);
  m.Click("ButtonExit");
  m.Click("ButtonRestart");
  EXPECT_FALSE(m.Logged("Menu"));
  EXPECT_EQ(m.Label("Clock"), "88");
}

}  // namespace
}  // namespace kick::test
