// The sensors beside the characters on the shipped "Game" scene: the person's
// header, the nudge on the opponent's head and the zones behind and in front of
// the characters, in every match state.
#include <gtest/gtest.h>

#include <string>

#include "match/sensors.h"
#include "players/player.h"
#include "match_state/tuning.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

struct SensorScene : MatchScene {
  explicit SensorScene(Play play) {
    Step(2);
    SetPlay(gc(), play);
  }
  Player& player() const { return *Obj("Player").GetComponent<Player>(); }
  /// The collider the ball's sensor switches: the person's solid body.
  Collider& playerBody() const { return *ball().GetComponent<BallBehind>()->Playerbody; }
  netHeadPlayer& header() const { return *Obj("HeadNetPlayer").GetComponent<netHeadPlayer>(); }
  netHeadAI& headAI() const { return *Obj("HeadNetAI").GetComponent<netHeadAI>(); }
  BallBehind& behind() const { return *ball().GetComponent<BallBehind>(); }
  /// The ball's velocity one physics step after a hook acted on it.
  Vec2 AfterStep() const {
    Step();
    return ballBody().velocity();
  }
};

class Sensors : public ::testing::TestWithParam<Play> {};

TEST_P(Sensors, HeaderLeavesTheSameWayWhateverTheBallsSpeedButOnlyOffTheGround) {
  for (const Vec2 before : {Vec2(0, 0), Vec2(12, -18), Vec2(-25, 7)}) {
    SensorScene m(GetParam());
    const Vec2 header = MatchScene::Kick(tuning::kHeaderForce, m.ballBody());

    m.FreeBall({0, 2}, before);
    m.player().canHead = false;
    m.header().OnTriggerEnter(m.ball());
    EXPECT_TRUE(Near(m.AfterStep(), before)) << "on the ground the ball passes untouched";

    m.FreeBall({0, 2}, before);
    m.player().canHead = true;
    m.header().OnTriggerEnter(m.Obj("Player"));
    EXPECT_EQ(m.ballBody().velocity(), before) << "only the ball is headed";
    m.header().OnTriggerEnter(m.ball());
    EXPECT_EQ(m.ballBody().velocity(), Vec2(0, 0));
    EXPECT_TRUE(Near(m.AfterStep(), header));
  }
}

TEST_P(Sensors, OpponentsHeadAddsToTheBallsVelocity) {
  SensorScene m(GetParam());
  const Vec2 before{-6, 3};
  m.FreeBall({0, 2}, before);
  m.headAI().OnTriggerEnter(m.Obj("AI"));
  m.headAI().OnTriggerEnter(m.ball());
  EXPECT_TRUE(Near(m.AfterStep(), before + MatchScene::Kick(tuning::kHeadAIForce, m.ballBody())));
}

TEST_P(Sensors, BehindThePersonTheBodyTurnsPassableAndInFrontSolidAgain) {
  SensorScene m(GetParam());
  Collider& body = m.playerBody();
  ASSERT_EQ(&body.gameObject(), &m.Obj("Player"));
  ASSERT_FALSE(body.isTrigger());
  BallBehind& b = m.behind();
  b.OnTriggerEnter(m.Obj("PlayerFront"));
  EXPECT_FALSE(body.isTrigger()) << "in front of a solid body nothing changes";
  b.OnTriggerEnter(m.Obj("PlayerBehind"));
  EXPECT_TRUE(body.isTrigger());
  b.OnTriggerEnter(m.Obj("PlayerBehind"));
  b.OnTriggerEnter(m.Obj("AI"));
  EXPECT_TRUE(body.isTrigger()) << "only the zone in front makes it solid";
  b.OnTriggerEnter(m.Obj("PlayerFront"));
  EXPECT_FALSE(body.isTrigger());
}

TEST_P(Sensors, BehindTheOpponentTheBallIsThrownUp) {
  SensorScene m(GetParam());
  const Vec2 before{4, -1};
  m.FreeBall({0, 2}, before);
  m.behind().OnTriggerEnter(m.Obj("AIBehind"));
  EXPECT_TRUE(Near(m.AfterStep(), before + MatchScene::Kick(tuning::kBehindAIForce, m.ballBody())));
}

// The same through the scene's own zones: the ball put where they are.
TEST_P(Sensors, TheScenesZonesReachTheSensors) {
  SensorScene m(GetParam());
  m.BallInto("PlayerBehind");
  EXPECT_TRUE(m.playerBody().isTrigger());
  m.BallInto("PlayerFront");
  EXPECT_FALSE(m.playerBody().isTrigger());

  m.ballBody().SetVelocity({0, 0});
  m.BallInto("AIBehind");
  EXPECT_GT(m.ballBody().velocity().y, MatchScene::Kick({0, 1000}, m.ballBody()).y / 2) << "thrown up";
}

INSTANTIATE_TEST_SUITE_P(States, Sensors, ::testing::Values(Play::Live, Play::GoalPause, Play::Over),
                         [](const auto& p) { return std::string(PlayName(p.param)); });

// The header zone over the person's character, with the character in the air
// and on the ground.
TEST(SensorHeader, TheSceneHeadsOnlyWhileTheCharacterIsOffTheGround) {
  for (const bool inTheAir : {true, false}) {
    SensorScene m(Play::Live);
    const Vec2 at = inTheAir ? Vec2(-3, 0) : tuning::kPlayerSpot.xy();
    m.Obj("Player").SetPosition(at);
    m.Obj("Player").body()->SetVelocity({0, 0});
    m.Step();
    ASSERT_EQ(m.player().canHead, inTheAir);
    // Just over the character's head, dipping into the header zone from above.
    const Vec3 zone = m.Obj("HeadNetPlayer").position();
    const float top = zone.y + m.Obj("HeadNetPlayer").GetComponent<Collider>()->size().y / 2;
    m.FreeBall({zone.x, top + m.ball().GetComponent<Collider>()->radius() - 0.05f});
    m.Step(2);
    if (inTheAir)
      EXPECT_GT(m.ballBody().velocity().x, MatchScene::Kick({1000, 0}, m.ballBody()).x / 2);
    else
      EXPECT_LT(std::abs(m.ballBody().velocity().x), 1.0f);
  }
}

}  // namespace
}  // namespace kick::test
