// The opponent's push zone on the shipped "Game" scene: the throw, the hidden
// controls, the character's time without control and the zone's recharge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "players/ai.h"
#include "players/player.h"
#include "players/push.h"
#include "match_state/tuning.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

/// Writes down its object's tag each time the object is hidden or shown.
class ShownLog : public Component {
  KICK_COMPONENT(ShownLog);

 public:
  std::vector<std::string>* log = nullptr;
  void OnActivityChanged() override {
    log->push_back(gameObject().tag() + (gameObject().activeInHierarchy() ? " on" : " off"));
  }
};

const char* const kControls[] = {"Button1", "Button2", "Button3", "Button4", "Button5"};

std::vector<std::string> AllControls(const char* state) {
  std::vector<std::string> v;
  for (const char* t : kControls) v.push_back(std::string(t) + " " + state);
  return v;
}

struct PushScene : MatchScene {
  std::vector<std::string> shown;
  PushScene() {
    for (const char* t : kControls) {
      GameObject* c = e->FindWithTag(t);
      if (!c) throw std::runtime_error(std::string("no control tagged ") + t);
      c->AddComponent<ShownLog>().log = &shown;
    }
  }
  Push& push() const { return *Obj("PushZoneAI").GetComponent<Push>(); }
  Collider& zone() const { return *Obj("PushZoneAI").GetComponent<Collider>(); }
  Player& player() const { return *Obj("Player").GetComponent<Player>(); }
  Body& body() const { return *Obj("Player").body(); }
  int hurts() const { return Plays("SoundHurt"); }
  bool controlsShown() const {
    return std::all_of(std::begin(kControls), std::end(kControls),
                       [&](const char* t) { return e->FindWithTag(t) != nullptr; });
  }
  /// The character at rest just inside the opponent's push zone, on its left.
  void IntoTheZone() const {
    const Vec3 ai = Obj("AI").position();
    const float touching = (zone().size().x + Obj("Player").GetComponent<Collider>()->size().x) / 2;
    Obj("Player").SetPosition({ai.x - touching + 0.05f, ai.y});
    body().SetVelocity({0, 0});
  }
};

TEST(PushZone, ThrowsThePersonLeftAndUpAndHidesTheControlsInOrder) {
  PushScene m;
  m.Step(2);
  m.Obj("Player").SetPosition({-3, 1});
  m.body().SetVelocity({0, 0});

  m.push().OnTriggerEnter(m.ball());
  EXPECT_EQ(m.hurts(), 0) << "other tags change nothing";
  EXPECT_TRUE(m.zone().enabled());

  m.push().OnTriggerEnter(m.Obj("Player"));
  EXPECT_EQ(m.hurts(), 1);
  EXPECT_FALSE(m.player().enabled());
  EXPECT_EQ(m.shown, AllControls("off"));
  EXPECT_FALSE(m.zone().enabled());
  EXPECT_FALSE(m.zone().inWorld());
  m.Step();
  EXPECT_TRUE(Near(m.body().velocity(), MatchScene::Kick(tuning::kThrowForce, m.body()) + m.Fall(m.body())));
}

TEST(PushZone, GivesControlBackAfterDelayWithoutTheHeldDirectionAndReArmsAfterRecharge) {
  PushScene m;
  const long back = WaitFrames(m.push().delay), armed = WaitFrames(m.push().recharge);
  m.player().Move(1);  // a direction control held when the push comes
  m.push().OnTriggerEnter(m.Obj("Player"));
  for (long f = 1; f <= std::max(back, armed) + 1; ++f) {
    m.e->Frame(kFrame);
    ASSERT_EQ(m.player().enabled(), f >= back) << "frame " << f;
    ASSERT_EQ(m.controlsShown(), f >= back) << "frame " << f;
    ASSERT_EQ(m.player().horialAxis, f >= back ? 0.0f : 1.0f) << "frame " << f;
    ASSERT_EQ(m.zone().enabled(), f >= armed) << "frame " << f;
  }
  std::vector<std::string> both = AllControls("off");
  for (const auto& s : AllControls("on")) both.push_back(s);
  EXPECT_EQ(m.shown, both);
  EXPECT_EQ(m.hurts(), 1);
}

class PushZoneContact : public ::testing::TestWithParam<Play> {};

TEST_P(PushZoneContact, FiresInEveryStateAndNotAgainUntilReArmed) {
  PushScene m;
  SetPlay(m.gc(), GetParam());
  const long armed = WaitFrames(m.push().recharge);
  // Kept inside the zone all along, as if it came straight back.
  const auto keepIn = [&] { m.IntoTheZone(); };
  m.IntoTheZone();
  const long first = m.FrameWhen([&] { return m.hurts() == 1; }, 0.2, keepIn);
  ASSERT_GT(first, 0) << "entering the zone pushes nothing";
  EXPECT_FALSE(m.player().enabled());
  EXPECT_FALSE(m.controlsShown());
  // Entries while it recharges fire nothing; it fires again once armed.
  const long second = m.FrameWhen([&] { return m.hurts() == 2; }, m.push().recharge + 0.2, keepIn);
  EXPECT_GT(second, first + armed);
  EXPECT_LE(second, first + armed + 2) << "the zone is armed from frame " << first + armed;
}

INSTANTIATE_TEST_SUITE_P(States, PushZoneContact, ::testing::Values(Play::Live, Play::GoalPause, Play::Over),
                         [](const auto& p) { return std::string(PlayName(p.param)); });

TEST(PushZone, ASecondPushWhileStillThrownGivesControlBackAtTheFirstEndAndStopsAgainAtTheSecond) {
  PushScene m;
  m.push().delay = 1;
  m.push().recharge = 0.25f;
  m.Obj("AI").GetComponent<AI>()->SetEnabled(false);  // the opponent stays put
  const long n = WaitFrames(m.push().delay);

  m.push().OnTriggerEnter(m.Obj("Player"));
  const long first = m.frame();
  ASSERT_GT(m.Until([&] { return m.zone().enabled(); }, 0.5), 0);
  ASSERT_FALSE(m.player().enabled());
  m.IntoTheZone();
  const long second = m.FrameWhen([&] { return m.hurts() == 2; }, 0.1);
  ASSERT_GT(second, 0) << "the re-armed zone did not fire while the person was thrown";
  // Well away from the zone from now on, however far the second throw carried it,
  // so the zone re-arming again after its short recharge finds nobody to push.
  m.Obj("Player").SetPosition(tuning::kPlayerSpot);

  EXPECT_EQ(m.FrameWhen([&] { return m.player().enabled(); }, 2), first + n);
  EXPECT_TRUE(m.controlsShown());
  EXPECT_EQ(m.player().horialAxis, 0.0f);
  m.player().Move(1);  // a direction given in between
  EXPECT_EQ(m.FrameWhen([&] { return m.player().horialAxis == 0.0f; }, 2), second + n);
  EXPECT_TRUE(m.player().enabled());
  EXPECT_TRUE(m.controlsShown());
  EXPECT_EQ(m.shown.size(), 10u) << "hidden once and shown once";
}

}  // namespace
}  // namespace kick::test
