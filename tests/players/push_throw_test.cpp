// How far each push throws on the shipped "Game" scene: the character pushed
// standing, running in at full speed and in the air must end up at least a unit
// further from the pusher half a second after the push. The pusher stands still;
// the throw alone has to make the room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "players/ai.h"
#include "players/player.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

constexpr double kThrowWindow = 0.5;
constexpr float kThrowGain = 1;

enum class Pusher { Computer, Person };
// In the air: rising from a jump, rising while running in, or coming down at
// the speed a jump lands with while running in (a push zone that re-arms as
// the character drops into it throws it then).
enum class Approach { Standing, RunningIn, InTheAir, JumpingIn, Landing };

struct ThrowCase {
  const char* name;
  Pusher pusher;
  Approach approach;
};
void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

struct ThrowScene : MatchScene {
  GameObject& person() const { return Obj("Player"); }
  GameObject& computer() const { return Obj("AI"); }
  Player& player() const { return *person().GetComponent<Player>(); }
  AI& ai() const { return *computer().GetComponent<AI>(); }
  float ground() const { return person().position().y; }  // both stand on their kickoff spots
  int hurts() const { return Plays("SoundHurt"); }
  void Put(GameObject& o, Vec2 at, Vec2 velocity) const {
    o.SetPosition(at);
    o.body()->SetVelocity(velocity);
  }
};

class PushThrow : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(PushThrow, PutsAtLeastAUnitMoreBetweenThemWithinHalfASecond) {
  const ThrowCase& c = GetParam();
  ThrowScene m;
  m.Step(2);
  SetPlay(m.gc(), Play::Live);
  m.FreeBall({0, 4});  // up out of the way, floating
  const float y = m.ground();
  const float run = m.player().speed * Time::kFixedStep;
  const float aiRun = m.ai().speed * Time::kFixedStep;
  const bool inAir = c.approach == Approach::InTheAir || c.approach == Approach::JumpingIn ||
                     c.approach == Approach::Landing;
  const bool comingIn = c.approach != Approach::Standing && c.approach != Approach::InTheAir;
  const bool landing = c.approach == Approach::Landing;
  GameObject& pushed = c.pusher == Pusher::Computer ? m.person() : m.computer();
  GameObject& pusher = c.pusher == Pusher::Computer ? m.computer() : m.person();

  long pushFrame = -1;
  if (c.pusher == Pusher::Computer) {
    m.ai().SetEnabled(false);  // the pusher holds still
    m.Put(m.computer(), {2, y}, {0, 0});
    if (c.approach == Approach::Standing) {
      m.Put(m.person(), {2 - 0.9f, y}, {0, 0});
    } else if (c.approach == Approach::RunningIn) {
      m.Put(m.person(), {-1, y}, {0, 0});
      m.player().Move(1);
    } else {
      m.Put(m.person(), {2 - (comingIn && !landing ? 1.6f : 0.9f), y + (landing ? 1.3f : 1.1f)},
            {comingIn ? run : 0.0f, landing ? -16.0f : 3.0f});
      if (comingIn) m.player().Move(1);
    }
    pushFrame = m.FrameWhen([&] { return m.hurts() == 1; }, 1);
  } else {
    // The person's push alone: the computer's push zone, which would throw the
    // person back at the same moment, is kept out of it.
    m.Obj("PushZoneAI").GetComponent<Collider>()->SetEnabled(false);
    if (c.approach == Approach::RunningIn) {
      // A low ball in its half, on its left and far from its mirror image: it
      // charges left at full speed, and the person stands in its way.
      m.FreeBall({3, -2.6f});
      m.Put(m.person(), {4.2f, y}, {0, 0});
      m.Put(m.computer(), {6.3f, y}, {0, 0});
    } else {
      m.ai().SetEnabled(false);
      m.Put(m.person(), {-1, y}, {0, 0});
      if (c.approach == Approach::Standing)
        m.Put(m.computer(), {0, y}, {0, 0});
      else
        m.Put(m.computer(), {comingIn && !landing ? 0.6f : 0.0f, y + (landing ? 1.3f : 1.1f)},
              {comingIn ? -aiRun : 0.0f, landing ? -14.0f : 3.0f});
    }
    // Pushes as soon as it may.
    pushFrame = m.FrameWhen(
        [&] {
          if (m.player().canPush && m.player().grounded) m.player().Pushing();
          return m.hurts() == 1;
        },
        1);
  }
  ASSERT_GT(pushFrame, 0) << "no push";
  ASSERT_EQ(pushed.position().y > y + 0.3f, inAir) << "pushed " << (inAir ? "on the ground" : "in the air");
  const float gapBefore = std::fabs(pushed.position().x - pusher.position().x);
  const Vec2 vBefore = pushed.body()->velocity();
  m.Until([] { return false; }, kThrowWindow - kFrame / 2);
  const float gapAfter = std::fabs(pushed.position().x - pusher.position().x);
  std::printf("[ throw    ] %-28s came in at %5.2f, gap %.2f -> %.2f (+%.2f)\n", c.name, vBefore.x, gapBefore,
              gapAfter, gapAfter - gapBefore);
  EXPECT_GE(gapAfter - gapBefore, kThrowGain) << "from " << gapBefore << " to " << gapAfter;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushThrow,
    ::testing::Values(ThrowCase{"ComputerPushesStandingPerson", Pusher::Computer, Approach::Standing},
                      ThrowCase{"ComputerPushesRunningPerson", Pusher::Computer, Approach::RunningIn},
                      ThrowCase{"ComputerPushesPersonInTheAir", Pusher::Computer, Approach::InTheAir},
                      ThrowCase{"ComputerPushesPersonJumpingIn", Pusher::Computer, Approach::JumpingIn},
                      ThrowCase{"ComputerPushesPersonLandingIn", Pusher::Computer, Approach::Landing},
                      ThrowCase{"PersonPushesStandingComputer", Pusher::Person, Approach::Standing},
                      ThrowCase{"PersonPushesChargingComputer", Pusher::Person, Approach::RunningIn},
                      ThrowCase{"PersonPushesComputerInTheAir", Pusher::Person, Approach::InTheAir},
                      ThrowCase{"PersonPushesComputerJumpingIn", Pusher::Person, Approach::JumpingIn},
                      ThrowCase{"PersonPushesComputerLandingIn", Pusher::Person, Approach::Landing}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kick::test
