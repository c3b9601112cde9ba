// The person's character on the shipped "Game" scene: its five operations in
// every match state, its physics step, and its push against the opponent.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "players/ai.h"
#include "players/player.h"
#include "match_state/tuning.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

constexpr Vec2 kSpot = tuning::kPlayerSpot.xy();
// Far from the ground, the walls and each other.
constexpr Vec2 kPlayerInTheAir{-3, 1};
constexpr Vec2 kOpponentInTheAir{3, 1};

struct Person : MatchScene {
  Player& player() const { return *Obj("Player").GetComponent<Player>(); }
  Body& body() const { return *Obj("Player").body(); }
  AI& ai() const { return *Obj("AI").GetComponent<AI>(); }
  Body& aiBody() const { return *Obj("AI").body(); }
  /// Puts the character at rest somewhere and lets one step test the ground.
  void Stand(Vec2 at) const {
    Obj("Player").SetPosition(at);
    body().SetVelocity({0, 0});
    Step();
  }
};

class PlayerDirection : public ::testing::TestWithParam<Play> {};

TEST_P(PlayerDirection, MoveOnlyInLivePlayStopMoveAlwaysAndAHeldDirectionRunsOn) {
  const Play play = GetParam();
  Person m;
  m.Step(2);
  m.player().Move(-1);  // held since before the goal or the whistle
  SetPlay(m.gc(), play);

  // It runs on at speed x step length in every state.
  float vx = 0;
  m.StepWith([&] { vx = m.body().velocity().x; });
  EXPECT_FLOAT_EQ(vx, -m.player().speed * Time::kFixedStep);

  m.player().Move(1);
  EXPECT_EQ(m.player().horialAxis, play == Play::Live ? 1.0f : -1.0f);
  m.player().StopMove();
  EXPECT_EQ(m.player().horialAxis, 0.0f);
  m.StepWith([&] { vx = m.body().velocity().x; });
  EXPECT_EQ(vx, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(States, PlayerDirection, ::testing::Values(Play::Live, Play::GoalPause, Play::Over),
                         [](const auto& p) { return std::string(PlayName(p.param)); });

enum class Op { Jump, Shoot, Pushing };

struct OpCase {
  const char* name;
  Op op;
  Play play;
  bool inTheAir;
  bool flag;  // canShoot for Shoot, canPush for Pushing
  bool acts;
};
void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

class PlayerOperations : public ::testing::TestWithParam<OpCase> {};

TEST_P(PlayerOperations, ActOnlyWhenTheirConditionsHold) {
  const OpCase& c = GetParam();
  Person m;
  m.Step(2);
  m.FreeBall({0, 2.5f});
  m.Obj("AI").SetPosition(kOpponentInTheAir);
  m.Stand(c.inTheAir ? kPlayerInTheAir : kSpot);
  ASSERT_EQ(m.player().grounded, !c.inTheAir);
  m.player().canShoot = c.op == Op::Shoot && c.flag;
  m.player().canPush = c.op == Op::Pushing && c.flag;
  SetPlay(m.gc(), c.play);
  m.ballBody().SetVelocity({0, 0});
  m.aiBody().SetVelocity({0, 0});
  const Vec2 before = m.body().velocity();
  const bool canHeadBefore = m.player().canHead;
  const int hits = m.Plays("SoundBallHit"), hurts = m.Plays("SoundHurt");

  switch (c.op) {
    case Op::Jump:
      m.player().Jump();
      EXPECT_EQ(m.body().velocity(), c.acts ? Vec2(before.x, tuning::kPlayerJumpSpeed) : before);
      EXPECT_EQ(m.player().canHead, c.acts || canHeadBefore);
      break;
    case Op::Shoot:
      m.player().Shoot();
      EXPECT_EQ(m.Plays("SoundBallHit") - hits, c.acts ? 1 : 0);
      m.Step();
      // Right and up, wherever the ball is; the ball feels no gravity here.
      EXPECT_TRUE(Near(m.ballBody().velocity(), c.acts ? MatchScene::Kick(tuning::kPlayerShotForce, m.ballBody()) : Vec2()));
      break;
    case Op::Pushing:
      m.player().Pushing();
      EXPECT_EQ(m.ai().enabled(), !c.acts);
      EXPECT_EQ(m.Plays("SoundHurt") - hurts, c.acts ? 1 : 0);
      if (c.acts) {
        m.Step();
        // Switched off, nothing overwrites the throw to the right and up.
        EXPECT_TRUE(Near(m.aiBody().velocity(), MatchScene::Kick(tuning::kPlayerPushForce, m.aiBody()) + m.Fall(m.aiBody())));
      }
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, PlayerOperations,
    ::testing::Values(OpCase{"JumpOnTheGround", Op::Jump, Play::Live, false, false, true},
                      OpCase{"JumpInTheAir", Op::Jump, Play::Live, true, false, false},
                      OpCase{"JumpInAGoalPause", Op::Jump, Play::GoalPause, false, false, false},
                      OpCase{"JumpAfterTheWhistle", Op::Jump, Play::Over, false, false, false},
                      OpCase{"ShootInMidAir", Op::Shoot, Play::Live, true, true, true},
                      OpCase{"ShootWithoutTheBall", Op::Shoot, Play::Live, false, false, false},
                      OpCase{"ShootInAGoalPause", Op::Shoot, Play::GoalPause, false, true, false},
                      OpCase{"ShootAfterTheWhistle", Op::Shoot, Play::Over, false, true, false},
                      OpCase{"PushOnTheGroundTouching", Op::Pushing, Play::Live, false, true, true},
                      OpCase{"PushInTheAir", Op::Pushing, Play::Live, true, true, false},
                      OpCase{"PushNotTouching", Op::Pushing, Play::Live, false, false, false},
                      OpCase{"PushInAGoalPause", Op::Pushing, Play::GoalPause, false, true, false},
                      OpCase{"PushAfterTheWhistle", Op::Pushing, Play::Over, false, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PlayerPush, SwitchesTheOpponentOffForDelayAndEachPushSwitchesItOnAgain) {
  Person m;
  m.Stand(kSpot);
  const float delay = m.player().delay;
  ASSERT_GT(delay, 0);
  const long n = WaitFrames(delay);
  AI& ai = m.ai();

  m.player().canPush = true;
  m.player().Pushing();
  ASSERT_FALSE(ai.enabled());
  const long first = m.frame();
  RunFrames(*m.e, static_cast<int>(n / 2));
  // The first throw took the opponent away: touching again, a second push.
  m.player().canPush = true;
  m.player().Pushing();
  const long second = m.frame();
  EXPECT_EQ(m.player().routineCount(), 2u) << "two pushes, two routines";
  EXPECT_EQ(m.Plays("SoundHurt"), 2);

  EXPECT_EQ(m.FrameWhen([&] { return ai.enabled(); }, 2 * delay), first + n);
  // Off once more, as if something else had switched it off: the second routine
  // still switches it on when its own time is up.
  ai.SetEnabled(false);
  EXPECT_EQ(m.FrameWhen([&] { return ai.enabled(); }, 2 * delay), second + n);
  EXPECT_EQ(m.player().routineCount(), 0u);
}

TEST(PlayerPushContact, AnyAIColliderLeavingClearsTheFlag) {
  Person m;
  Player& p = m.player();
  GameObject& opponent = m.Obj("AI");
  GameObject& reach = m.Obj("AIReach");
  ASSERT_EQ(reach.tag(), "AI");
  p.OnTriggerEnter(opponent);
  EXPECT_TRUE(p.canPush);
  p.OnTriggerEnter(reach);
  p.OnTriggerEnter(m.ball());
  p.OnTriggerExit(m.ball());
  EXPECT_TRUE(p.canPush) << "other tags change nothing";
  p.OnTriggerExit(reach);
  EXPECT_FALSE(p.canPush) << "contacts are not counted: the body still touches";
  p.OnTriggerExit(m.ball());
  p.OnTriggerEnter(m.ball());
  EXPECT_FALSE(p.canPush);
}

float HalfWidth(const GameObject& o) { return o.GetComponent<Collider>()->size().x / 2; }

TEST(PlayerPushContact, TheSceneReportsTheOpponentBesideTheCharacter) {
  Person m;
  m.ai().SetEnabled(false);  // stands where it is put
  m.Stand(kSpot);
  // Close enough for a reach zone to touch the other's body, not close enough
  // for the opponent's push zone.
  const float reach = std::max(HalfWidth(m.Obj("AIReach")) + HalfWidth(m.Obj("Player")),
                               HalfWidth(m.Obj("PlayerReach")) + HalfWidth(m.Obj("AI")));
  const float pushed = HalfWidth(m.Obj("PushZoneAI")) + HalfWidth(m.Obj("Player"));
  ASSERT_GT(reach, pushed + 0.05f) << "the characters cannot touch without the push zone firing";
  m.Obj("AI").SetPosition({kSpot.x + (reach + pushed) / 2, kSpot.y});
  m.Step(3);
  EXPECT_TRUE(m.player().canPush);
  EXPECT_TRUE(m.player().enabled()) << "the opponent's push zone fired";
  m.Obj("AI").SetPosition({3, kSpot.y});
  m.Step(3);
  EXPECT_FALSE(m.player().canPush);
}

}  // namespace
}  // namespace kick::test
