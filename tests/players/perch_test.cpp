// Places on the shipped "Game" scene where a character could come to rest off
// the pitch: the goal roofs and the other character's head. Whoever lands there
// is off it within a second, whatever its own rules make it do meanwhile. And
// the characters block each other while the person's body lets the ball through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "match/sensors.h"
#include "players/ai.h"
#include "players/player.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

constexpr double kPerchLimit = 1;

struct PerchScene : MatchScene {
  GameObject& person() const { return Obj("Player"); }
  GameObject& computer() const { return Obj("AI"); }
  Player& player() const { return *person().GetComponent<Player>(); }
  AI& ai() const { return *computer().GetComponent<AI>(); }
  float halfHeight() const { return person().GetComponent<Collider>()->size().y / 2; }
  /// The highest point of a goal's roof, in the scene.
  float RoofTop(const std::string& goal) const {
    const Collider& c = *Obj(goal).GetComponent<Collider>();
    float top = c.points().front().y;
    for (Vec2 p : c.points()) top = std::max(top, p.y);
    return Obj(goal).position().y + top;
  }
  void Drop(GameObject& who, Vec2 at) const {
    who.SetPosition(at);
    who.body()->SetVelocity({0, 0});
  }
};

enum class Who { Person, Computer };

struct RoofCase {
  const char* name;
  Who who;
  const char* goal;
  float along;  // where along the roof, from its middle
  int run;      // the person's held direction (the computer follows its rules)
};
void PrintTo(const RoofCase& c, std::ostream* os) { *os << c.name; }

class RoofPerch : public ::testing::TestWithParam<RoofCase> {};

TEST_P(RoofPerch, ACharacterDroppedOntoARoofIsOffItWithinASecond) {
  const RoofCase& c = GetParam();
  PerchScene m;
  m.Step(2);
  SetPlay(m.gc(), Play::Live);
  m.FreeBall({0, 4});
  GameObject& who = c.who == Who::Person ? m.person() : m.computer();
  GameObject& other = c.who == Who::Person ? m.computer() : m.person();
  m.Drop(other, {c.goal[4] == 'L' ? 2.0f : -2.0f, other.position().y});
  const float top = m.RoofTop(c.goal);
  const float x = m.Obj(c.goal).position().x + c.along;
  m.Drop(who, {x, top + m.halfHeight() + 0.3f});
  if (c.who == Who::Person) m.player().Move(c.run);
  // On the roof: over it, and with the feet no lower than a little under its top.
  const auto onRoof = [&] {
    const Vec3 p = who.position();
    return std::fabs(p.x - m.Obj(c.goal).position().x) < 0.85f + 0.4f && p.y - m.halfHeight() > top - 0.3f;
  };
  const double off = m.Until([&] { return !onRoof(); }, kPerchLimit);
  EXPECT_GE(off, 0) << "still on the roof after " << kPerchLimit << " s, at (" << who.position().x << ", "
                    << who.position().y << ")";
  // And it does not come back up.
  EXPECT_LT(m.Until(onRoof, 1), 0) << "back on the roof";
}

INSTANTIATE_TEST_SUITE_P(
    Roofs, RoofPerch,
    ::testing::Values(RoofCase{"PersonOnTheLeftRoofStanding", Who::Person, "GoalLeft", 0, 0},
                      RoofCase{"PersonOnTheLeftRoofRunningToTheWall", Who::Person, "GoalLeft", -0.5f, -1},
                      RoofCase{"PersonOnTheRightRoofRunningToTheWall", Who::Person, "GoalRight", 0.5f, 1},
                      RoofCase{"PersonOnTheRightRoofStandingAtTheBack", Who::Person, "GoalRight", 0.6f, 0},
                      RoofCase{"ComputerOnItsOwnRoof", Who::Computer, "GoalRight", 0, 0},
                      RoofCase{"ComputerOnItsOwnRoofAtTheBack", Who::Computer, "GoalRight", 0.6f, 0},
                      RoofCase{"ComputerOnThePersonsRoof", Who::Computer, "GoalLeft", 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BallOnARoof, RollsOffEitherRoofFromItsBackWithinThreeSeconds) {
  for (const char* goal : {"GoalLeft", "GoalRight"}) {
    PerchScene m;
    m.Step(2);
    GameObject& g = m.Obj(goal);
    const float towardsTheWall = g.position().x < 0 ? -1.0f : 1.0f;
    const float top = m.RoofTop(goal);
    m.ball().SetPosition({g.position().x + 0.55f * towardsTheWall, top + 0.5f});
    m.ballBody().SetVelocity({0, 0});
    const auto onRoof = [&] {
      const Vec3 b = m.ball().position();
      return std::fabs(b.x - g.position().x) < 0.85f && b.y > top - 0.4f;
    };
    const double off = m.Until([&] { return !onRoof(); }, 3);
    EXPECT_GE(off, 0) << goal << ": the ball still lies on the roof, at " << m.ball().position().x;
    EXPECT_GT(off, 0.1) << goal << ": the ball never landed on the roof";
    std::printf("[ roof     ] %-9s ball off its back after %.2f s\n", goal, off);
  }
}

struct HeadCase {
  const char* name;
  Who top;
  float offset;  // from straight above the other
};
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

class HeadPerch : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HeadPerch, ACharacterDroppedOnTheOthersHeadIsOffItWithinASecond) {
  const HeadCase& c = GetParam();
  PerchScene m;
  m.Step(2);
  SetPlay(m.gc(), Play::Live);
  m.FreeBall({-6, 4});
  // Both hold still: the one below does not walk away from under the other.
  m.ai().SetEnabled(false);
  GameObject& upper = c.top == Who::Person ? m.person() : m.computer();
  GameObject& lower = c.top == Who::Person ? m.computer() : m.person();
  const float ground = lower.position().y;
  m.Drop(lower, {1, ground});
  m.Drop(upper, {1 + c.offset, ground + 2 * m.halfHeight() + 0.2f});
  const auto onHead = [&] {
    return std::fabs(upper.position().x - lower.position().x) < 0.8f &&
           upper.position().y > lower.position().y + m.halfHeight();
  };
  const double off = m.Until([&] { return !onHead(); }, kPerchLimit);
  EXPECT_GE(off, 0) << "still on the other's head after " << kPerchLimit << " s";
}

INSTANTIATE_TEST_SUITE_P(Heads, HeadPerch,
                         ::testing::Values(HeadCase{"PersonStraightAboveTheComputer", Who::Person, 0},
                                           HeadCase{"PersonALittleLeft", Who::Person, -0.05f},
                                           HeadCase{"PersonOnTheShoulder", Who::Person, 0.3f},
                                           HeadCase{"ComputerStraightAboveThePerson", Who::Computer, 0},
                                           HeadCase{"ComputerALittleRight", Who::Computer, 0.05f}),
                         [](const auto& p) { return std::string(p.param.name); });

// Both characters against the right-hand wall, one coming down hard onto the
// other (thrown, or falling from a jump): the wall keeps them at the same x, so
// only the outlines keep them apart, and they must within the step they meet.
TEST(CornerSqueeze, ACharacterComingDownHardOntoTheOtherAgainstTheWallStaysOnTop) {
  for (const Who top : {Who::Person, Who::Computer}) {
    for (const float speed : {-8.0f, -14.0f, -20.0f}) {
      PerchScene m;
      m.Step(2);
      SetPlay(m.gc(), Play::Live);
      m.FreeBall({-6, 4});
      m.ai().SetEnabled(false);
      GameObject& upper = top == Who::Person ? m.person() : m.computer();
      GameObject& lower = top == Who::Person ? m.computer() : m.person();
      const float ground = lower.position().y;
      m.Drop(lower, {9, ground});
      m.Drop(upper, {9, ground + 2.6f});
      upper.body()->SetVelocity({2, speed});
      float least = 10;
      m.Until([] { return false; }, 0.5, [&] {
        if (std::fabs(upper.position().x - lower.position().x) < 0.1f)
          least = std::min(least, upper.position().y - lower.position().y);
      });
      // Peak to peak the outlines meet a body's height apart.
      EXPECT_GT(least, 2 * m.halfHeight() - 0.1f)
          << (top == Who::Person ? "person" : "computer") << " coming down at " << -speed << " pressed in";
    }
  }
}

TEST(PassablePerson, LetsTheBallThroughButNotTheComputer) {
  PerchScene m;
  m.Step(2);
  SetPlay(m.gc(), Play::Live);
  m.ai().SetEnabled(false);  // stands where it is put
  const float ground = m.person().position().y;
  m.Drop(m.person(), {-1, ground});
  m.Drop(m.computer(), {1, ground});
  Collider& body = *m.Obj("Ball").GetComponent<BallBehind>()->Playerbody;
  ASSERT_EQ(&body, m.person().GetComponent<Collider>());
  body.SetTrigger(true);  // as after the ball got behind the person

  // The ball rolls at the person from its right and comes out on its left.
  m.FreeBall({-0.45f, ground}, {-6, 0});
  m.Until([&] { return m.ball().position().x < -1.8f; }, 0.5);
  EXPECT_LT(m.ball().position().x, -1.8f) << "the passable body stopped the ball";
  ASSERT_TRUE(body.isTrigger()) << "nothing may have made the body solid again in between";
  m.FreeBall({-6, 4});

  // The person runs into the computer and stops at its side.
  m.player().Move(1);
  float closest = 10;
  m.Until([] { return false; }, 1, [&] {
    closest = std::min(closest, m.computer().position().x - m.person().position().x);
  });
  EXPECT_GT(closest, 0.7f) << "walked into the computer";
  EXPECT_LT(m.person().position().x, m.computer().position().x);
  EXPECT_TRUE(m.player().grounded) << "the feet still stand on the pitch";
}

}  // namespace
}  // namespace kick::test
