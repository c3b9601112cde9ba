// The computer's character on the shipped "Game" scene, one physics step at a
// time: the positions are set directly and the step's decision is read before
// Box2D moves anything, so every boundary is exact.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "players/ai.h"
#include "match_state/tuning.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

// The opponent's spot: standing on the ground.
constexpr float kGroundY = tuning::kAISpot.y;
// A velocity no rule ever writes, to tell "left alone" from a decision.
constexpr Vec2 kUntouched{0.375f, -0.625f};

struct Opponent : MatchScene {
  AI& ai() const { return *Obj("AI").GetComponent<AI>(); }
  Body& body() const { return *Obj("AI").body(); }
  /// Horizontal speed of a decision: `speed` x step length.
  float v() const { return ai().speed * Time::kFixedStep; }
  int shots() const { return Plays("SoundBallHit"); }
  /// The opponent at `x` with the velocity no rule writes, ball flags down.
  void Place(float x, float y = kGroundY) const {
    Obj("AI").SetPosition({x, y});
    body().SetVelocity(kUntouched);
    ai().canShootAI = false;
    ai().canHead = false;
  }
};

struct MoveCase {
  const char* name;
  float ballX, ballY, ownX, defenceX, rangerDefence;
  int dir;  // +1 right, -1 left, 0 standing
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class AIMovement : public ::testing::TestWithParam<MoveCase> {};

TEST_P(AIMovement, ChoosesItsHorizontalVelocityAndLeavesTheVerticalAlone) {
  const MoveCase& c = GetParam();
  Opponent m;
  m.Step(2);
  SetPlay(m.gc(), Play::Live);
  m.ai().rangerDefence = c.rangerDefence;
  m.Obj("DefenceAI").SetPosition({c.defenceX, kGroundY});
  m.Place(c.ownX);
  m.ball().SetPosition({c.ballX, c.ballY});
  Vec2 decided;
  m.StepWith([&] { decided = m.body().velocity(); });
  EXPECT_FLOAT_EQ(decided.x, static_cast<float>(c.dir) * m.v());
  EXPECT_EQ(decided.y, kUntouched.y);
}

// d = |ball.x + own.x|. Each row notes what a nearby misreading would give.
INSTANTIATE_TEST_SUITE_P(
    Rules, AIMovement,
    ::testing::Values(
        // Ball in the left half: walk right up to the kickoff line, whatever Move would say.
        MoveCase{"LeftHalfWalksRightWhereMoveWouldStand", -1, -2.7f, 0.5f, 0, 3, +1},
        MoveCase{"LeftHalfWalksRightWhereMoveWouldChase", -4, -2.7f, 6, 5.2f, 1, +1},
        // Ball exactly on the centre line: the left-half rule does not apply, Move chases.
        MoveCase{"BallOnTheCentreLine", 0, -2.7f, 6, 5.2f, 1, -1},
        // Opponent exactly on its kickoff line: the left-half rule does not apply.
        MoveCase{"OpponentOnTheKickoffLine", -4, -2.7f, tuning::kKickoffLine, 5.2f, 1, -1},
        // d = 7 > 3 chases; the difference |2 - 5| = 3 would have it stand.
        MoveCase{"FarAndLowChases", 2, -2.7f, 5, 4, 3, -1},
        MoveCase{"FarAndHighRunsHome", 2, 0, 5, 4, 3, +1},
        MoveCase{"BallExactlyAtChaseHeight", 2, -0.5f, 5, 4, 3, +1},
        MoveCase{"BallExactlyAtItsOwnX", 5, -2.7f, 5, 4, 3, +1},
        // d = 3 exactly: the defence cases, although the ball is low and on its left.
        MoveCase{"DEqualsRangeBehindTheDefenceLine", 1, -2.7f, 2, 4, 3, +1},
        MoveCase{"DEqualsRangePastTheDefenceLine", 1, -2.7f, 2, 1, 3, 0},
        MoveCase{"ExactlyOnTheDefenceLine", 1, -2.7f, 2, 2, 4, 0},
        // ball.x + own.x = -4.5: its absolute value is over the range, the sum is not.
        MoveCase{"DistanceIsAbsolute", 0.5f, -2.7f, -5, -6, 3, +1}),
    [](const auto& p) { return std::string(p.param.name); });

struct ActCase {
  const char* name;
  Play play;
  bool on;        // the component's switch
  bool inTheAir;
  bool decides;   // the velocity is written
  bool shoots;
  bool jumps;
};
void PrintTo(const ActCase& c, std::ostream* os) { *os << c.name; }

class AIActions : public ::testing::TestWithParam<ActCase> {};

TEST_P(AIActions, ShootJumpAndGroundTestFollowTheMatchStateAndTheGround) {
  const ActCase& c = GetParam();
  Opponent m;
  m.Step(2);
  m.Place(5, c.inTheAir ? 0.0f : kGroundY);
  m.FreeBall({-3, 2});  // left half: a decision is +v
  m.ai().canShootAI = true;
  m.ai().canHead = true;
  m.ai().grounded = c.inTheAir;  // the opposite of what a ground test finds
  m.ai().SetEnabled(c.on);
  SetPlay(m.gc(), c.play);
  const int shotsBefore = m.shots();
  Vec2 decided;
  bool grounded = false;
  m.StepWith([&] {
    decided = m.body().velocity();
    grounded = m.ai().grounded;
  });
  EXPECT_FLOAT_EQ(decided.x, c.decides ? m.v() : kUntouched.x);
  EXPECT_FLOAT_EQ(decided.y, c.jumps ? tuning::kAIJumpSpeed : kUntouched.y);
  EXPECT_EQ(m.shots() - shotsBefore, c.shoots ? 1 : 0);
  // The ground test runs in every match state, but not while switched off.
  EXPECT_EQ(grounded, c.on ? !c.inTheAir : c.inTheAir);
}

INSTANTIATE_TEST_SUITE_P(
    States, AIActions,
    ::testing::Values(ActCase{"LiveShootsAndJumpsInOneStep", Play::Live, true, false, true, true, true},
                      ActCase{"InTheAirNeitherShootsNorJumps", Play::Live, true, true, true, false, false},
                      ActCase{"GoalPauseOnlyTestsTheGround", Play::GoalPause, true, false, false, false, false},
                      ActCase{"MatchOverOnlyTestsTheGround", Play::Over, true, false, false, false, false},
                      ActCase{"SwitchedOffDoesNothing", Play::Live, false, false, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AIShot, RepeatsEveryStepTheBallTouchesAGroundedOpponent) {
  Opponent m;
  m.Step(2);
  m.Place(5);
  m.FreeBall({0, 0});
  constexpr int kSteps = 4;
  const int before = m.shots();
  for (int i = 0; i < kSteps; ++i) {
    m.ai().canShootAI = true;  // as the ball keeps it while it touches
    m.Step();
  }
  EXPECT_EQ(m.shots() - before, kSteps) << "the sound restarts with every shot";
  // Left and up, added again each step.
  EXPECT_TRUE(Near(m.ballBody().velocity(), MatchScene::Kick(tuning::kAIShotForce, m.ballBody()) * kSteps));
}

TEST(AIGoalPause, KeepsItsRunningVelocityThroughThePause) {
  Opponent m;
  m.Step(2);
  m.Place(0.5f, 0);  // in the air: no friction to brake it
  m.FreeBall({-3, 2});
  m.Step();
  const float v = m.body().velocity().x;
  ASSERT_FLOAT_EQ(v, m.v());
  SetPlay(m.gc(), Play::GoalPause);
  m.FreeBall({2, -2.7f});  // would have it chase left in live play
  m.Step(5);
  EXPECT_FLOAT_EQ(m.body().velocity().x, v);
}

}  // namespace
}  // namespace kick::test
