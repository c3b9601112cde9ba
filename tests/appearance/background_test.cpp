// The random background: one of the switched-off alternatives comes on as the
// scene opens, each as likely as the others; one authored on stays on and takes
// no part; nothing is ever switched off.
#include <gtest/gtest.h>

#include <vector>

#include "tests/appearance/looks_fixture.h"

namespace kick::test {
namespace {


/// A scene whose Background lists one object per entry, authored on or off.
Json BackgroundScene(const std::vector<bool>& authored) {
  Json objects = Json::array(), list = Json::array();
  for (std::size_t i = 0; i < authored.size(); ++i) {
    const std::string name = "B" + std::to_string(i);
    objects.push_back({{"name", name}, {"active", static_cast<bool>(authored[i])}});
    list.push_back(name);
  }
  objects.push_back({{"name", "Backgrounds"},
                     {"components", {{{"class", "Background"}, {"fields", {{"arrayOfBackgrounds", list}}}}}}});
  return {{"objects", objects}};
}

std::vector<bool> States(const Looks& l, std::size_t n) {
  std::vector<bool> on;
  for (std::size_t i = 0; i < n; ++i) on.push_back(l.Obj("B" + std::to_string(i)).activeSelf());
  return on;
}

TEST(Background, SwitchesOnOneCandidate_LeavesAuthoredOnesOn) {
  const std::vector<std::vector<bool>> cases = {
      {}, {false}, {true}, {false, true, false}, {true, true, true}, {false, false, false}, {true, false},
  };
  for (const auto& authored : cases) {
    Looks looks;
    looks.Write("scenes/Bg.json", BackgroundScene(authored));
    int candidates = 0;
    for (bool on : authored) candidates += on ? 0 : 1;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
      SCOPED_TRACE(::testing::Message() << BackgroundScene(authored).dump() << " seed " << seed);
      looks.e->random().Seed(seed);
      looks.Open("Bg");
      const std::vector<bool> after = States(looks, authored.size());
      int switchedOn = 0;
      for (std::size_t i = 0; i < authored.size(); ++i) {
        if (authored[i]) {
          EXPECT_TRUE(after[i]) << "B" << i << " was switched off";
        }
        if (!authored[i] && after[i]) ++switchedOn;
      }
      EXPECT_EQ(switchedOn, candidates > 0 ? 1 : 0);
    }
    EXPECT_FALSE(looks.e->log().Contains("Error")) << looks.e->log().lines().back();
  }
}

TEST(Background, ACandidateIsOneWhoseOwnFlagIsOff_WhateverItsParent) {
  // B0 is on itself under a switched-off parent: still no candidate, so B1 is the one.
  Looks looks;
  Json scene = BackgroundScene({true, false});
  scene["objects"][0] = {{"name", "Shelf"}, {"active", false}, {"children", {{{"name", "B0"}, {"active", true}}}}};
  looks.Write("scenes/Bg.json", scene);
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    SCOPED_TRACE(seed);
    looks.e->random().Seed(seed);
    looks.Open("Bg");
    EXPECT_TRUE(looks.Obj("B1").activeSelf());
    EXPECT_TRUE(looks.Obj("B0").activeSelf());
  }
}

TEST(Background, EachOfThreeIsChosenAboutAsOftenAsTheOthers) {
  Looks looks;
  looks.Write("scenes/Bg.json", BackgroundScene({false, false, false}));
  constexpr int kDraws = 3000;
  std::array<int, 3> chosen{};
  for (int seed = 0; seed < kDraws; ++seed) {
    looks.e->random().Seed(static_cast<std::uint64_t>(seed) * 7919u + 1u);
    looks.Open("Bg");
    const std::vector<bool> on = States(looks, 3);
    ASSERT_EQ(on[0] + on[1] + on[2], 1) << "seed " << seed;
    for (std::size_t i = 0; i < 3; ++i) chosen[i] += on[i] ? 1 : 0;
  }
  // A third each is 1000; 750 and 1260 lie about ten standard deviations out.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_GE(chosen[i], kDraws * 25 / 100) << "B" << i;
    EXPECT_LE(chosen[i], kDraws * 42 / 100) << "B" << i;
  }
}

}  // namespace
}  // namespace kick::test
