// The pause panel on the shipped "Game" scene: pause, resume, restart and exit,
// through the scene's own buttons.
#include <gtest/gtest.h>

#include "match_state/tuning.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

// Frames are 1/60 s: a 3 s wait is 180 frames of game time, and frames run at
// time scale 0 add none. A scene load takes effect on the frame after it is asked for.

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
  const long resumed = m.frame();
  // One second of the goal pause had passed before pausing: it resumes where it
  // stood, and its other 120 frames run from the resume.
  EXPECT_EQ(m.FrameWhen([&] { return !m.gc().isScore; }, 4), resumed + 2 * kSecond);
}

TEST(MatchPause, HoldsTheWaitBeforeEndGame) {
  MatchScene m;
  ASSERT_GT(m.Until([&] { return m.gc().EndMatch; }, 95), 0);
  RunSeconds(*m.e, 1);
  m.Click("ButtonPause");
  RunSeconds(*m.e, 20);
  EXPECT_EQ(m.e->activeScene(), "Game");
  m.Click("ButtonResume");
  const long resumed = m.frame();
  // One second of the wait had passed before pausing; the other 120 frames run
  // from the resume, and the load takes effect on the frame after.
  EXPECT_EQ(m.FrameWhen([&] { return m.Logged("EndGame"); }, 4), resumed + 2 * kSecond);
  EXPECT_EQ(m.e->activeScene(), "Game");
  EXPECT_EQ(m.FrameWhen([&] { return m.e->activeScene() == "EndGame"; }, 1), resumed + 2 * kSecond + 1);
}

TEST(MatchRestart, DuringAGoalPauseZeroesAtOnceAndTheKickoffStillComes) {
  MatchScene m;
  RunSeconds(*m.e, 4);
  ASSERT_GE(m.ScoreInto("GoalsLeft"), 0);
  const long goal = m.frame();
  RunSeconds(*m.e, 1);
  m.Click("ButtonPause");
  // A ball in flight when paused flies on from the centre spot.
  m.ballBody().SetVelocity({2, 3});
  m.Click("ButtonRestart");
  EXPECT_EQ(m.ball().position(), tuning::kBallSpot);
  EXPECT_EQ(m.ballBody().velocity(), Vec2(2, 3));
  EXPECT_FALSE(m.Active("PanelPause"));
  EXPECT_EQ(m.e->time().timeScale(), 1);
  m.e->Frame(kFrame);
  EXPECT_EQ(m.Label("ScoreLeft"), "0");
  EXPECT_EQ(m.Label("ScoreRight"), "0");
  EXPECT_EQ(m.Label("Clock"), "90");
  EXPECT_TRUE(m.gc().isScore) << "restart leaves the goal pause alone";

  // Pause and restart came between two frames, so no game time was lost: the
  // kickoff comes 180 frames after the goal's frame.
  EXPECT_EQ(m.FrameWhen([&] { return !m.gc().isScore; }, 3), goal + 3 * kSecond);
  EXPECT_EQ(m.ball().position(), tuning::kBallSpot);
  // The clock counts down from 90 again, one a second: no second clock runs.
  RunSeconds(*m.e, 3);
  EXPECT_EQ(m.Label("Clock"), "85");
}

TEST(MatchRestart, AfterTheFinalWhistleTheMatchStaysOverAndEndsAtNil) {
  MatchScene m;
  RunSeconds(*m.e, 1.5);
  ASSERT_GE(m.ScoreInto("GoalsRight"), 0);
  // The goal pause uses up match time: the clock's 91st step, on frame 5461, still ends it.
  const long whistle = m.FrameWhen([&] { return m.gc().EndMatch; }, 95);
  ASSERT_EQ(whistle, kStartUpFrame + 91 * kSecond);
  RunSeconds(*m.e, 1);
  m.Click("ButtonPause");
  m.Click("ButtonRestart");
  m.e->Frame(kFrame);
  EXPECT_EQ(m.Label("Clock"), "90");
  EXPECT_EQ(m.Label("ScoreLeft"), "0");
  EXPECT_TRUE(m.gc().EndMatch);
  // Pause and restart came between two frames: "EndGame" is asked for 180 frames
  // after the whistle and replaces the match on the frame after.
  EXPECT_EQ(m.FrameWhen([&] { return m.e->activeScene() == "EndGame"; }, 4), whistle + 3 * kSecond + 1);
  EXPECT_EQ(GameController::number_GoalsLeft, 0);
  EXPECT_EQ(GameController::number_GoalsRight, 0);
}

TEST(MatchExit, LogsMenuAtOnceAndLoadsItAfterTheDelay) {
  MatchScene m;
  RunSeconds(*m.e, 3);
  m.Click("ButtonPause");
  const long clicked = m.frame();  // the exit routine's wait begins in this frame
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

  // The wait ends `delay` of game time later; the load takes effect on the frame after.
  EXPECT_EQ(m.FrameWhen([&] { return m.e->activeScene() == "Menu"; }, 2), clicked + WaitFrames(delay) + 1);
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
