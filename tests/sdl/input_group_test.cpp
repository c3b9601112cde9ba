// Grouped controls (run left and run right): the newest press wins, a thumb
// slides between them, and hit margins widen where fingers find them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/sdl/input_fixture.h"

namespace kick::test {
namespace {

/// Run left and run right as one group, with the keys and pad buttons of each
/// way, a jump beside them that is in no group, and a kick that acts only as it
/// goes down (a tap control).
std::string RunGroupScene(const char* hitMargin = "[0, 0]") {
  // The run buttons span x 40 to 240 and 280 to 480 on the canvas, with a gap of 40 between them.
  // The slide fractions and hit margin points in the tests below are worked out from these
  // numbers.
  const char* kRunLeftUi = R"({"anchor": [0, 0], "pivot": [0, 0], "offset": [40, 40], "size": [200, 200]})";
  const char* kRunRightUi = R"({"anchor": [0, 0], "pivot": [0, 0], "offset": [280, 40], "size": [200, 200]})";
  const std::string group = std::string(R"(, "group": "run", "hitMargin": )") + hitMargin;
  // Bases ten apart keep the journal entries distinct: RunLeft writes press 10, release 11 and
  // click 12, RunRight 20 to 22, Jump 30 to 32. Kick binds only onPress, so press 40 is all it
  // could write.
  return ButtonJson("RunLeft", kRunLeftUi, 10, R"(, "keys": ["Left"], "gamepad": ["dpleft"])" + group) + ", " +
         ButtonJson("RunRight", kRunRightUi, 20, R"(, "keys": ["Right"], "gamepad": ["dpright"])" + group) + ", " +
         ButtonJson("Jump", kRightUi, 30, R"(, "keys": ["Space"])") + ", " +
         R"({"name": "Kick", "ui": {"anchor": [1, 0], "pivot": [1, 0], "offset": [-300, 40], "size": [200, 200]},
             "image": {}, "button": {"onPress": [{"object": "Board", "component": "Probe", "method": "Pressed", "arg": 40}]}})";
}

TEST_F(InputTest, TheNewestPressInAGroupWinsAndLettingItGoGivesTheRunBackToAnOlderOneStillHeld) {
  // Two sources, one for each way; the first goes down first.
  struct Pair {
    const char* what;
    std::function<void(bool)> right, left;  // down when true
  };
  // Null until the loop below loads a scene. The source lambdas capture it by reference, so the
  // table can be built once and still act on the engine of the current round.
  Engine* e = nullptr;
  auto key = [&](const char* k) { return [&, k](bool down) { down ? input.KeyDown(*e, k) : input.KeyUp(*e, k); }; };
  auto pad = [&](const char* b) { return [&, b](bool down) { input.GamepadButton(*e, 1, b, down); }; };
  // A lean of 0.9 counts as a push and works as dpright, the name RunRight lists. Letting go sends
  // 0, the middle.
  auto stick = [&](float x) { return [&, x](bool down) { input.GamepadStickX(*e, 4, down ? x : 0.0f); }; };
  auto finger = [&](const char* button, std::int64_t id) {
    // At looks the button up when the lambda runs, because no scene is loaded yet while the table
    // is being built.
    return [&, button, id](bool down) { down ? Down(id, At(button)) : Up(id, At(button)); };
  };
  const Pair pairs[] = {
      {"keys", key("Right"), key("Left")},
      {"d-pad", pad("dpright"), pad("dpleft")},
      {"stick, then key", stick(0.9f), key("Left")},
      {"key, then finger", key("Right"), finger("RunLeft", 2)},
      {"two fingers", finger("RunRight", 1), finger("RunLeft", 2)},
  };
  for (const Pair& p : pairs) {
    for (bool olderFirst : {true, false}) {
      const std::string what = std::string(p.what) + (olderFirst ? ", older let go first" : ", newer let go first");
      Load(RunGroupScene());
      e = f.engine.get();
      calls.clear();
      input.KeyDown(*e, "Space");  // a held control in no group is left alone
      p.right(true);
      p.left(true);
      EXPECT_FALSE(ButtonOf("RunRight").pressed()) << what;
      EXPECT_TRUE(ButtonOf("RunLeft").pressed()) << what;
      if (olderFirst) {
        p.right(false);
        EXPECT_TRUE(ButtonOf("RunLeft").pressed()) << what << ": letting go of the older changes nothing";
        p.left(false);
      } else {
        // Letting go of the newer source ends RunLeft with a click and presses RunRight again at
        // once, with no Refresh in between.
        p.left(false);
        EXPECT_TRUE(ButtonOf("RunRight").pressed()) << what << ": the older one, still held, runs again";
        p.right(false);
      }
      EXPECT_TRUE(ButtonOf("Jump").pressed()) << what;
      input.KeyUp(*e, "Space");
      // RunRight writes release 21 without click 22 when RunLeft takes over, since losing the
      // group is not a lift. RunLeft is let go by its own source, so it clicks.
      std::vector<std::string> want{"press 30", "press 20", "release 21", "press 10", "release 11", "click 12"};
      if (!olderFirst) want.insert(want.end(), {"press 20", "release 21", "click 22"});
      want.insert(want.end(), {"release 31", "click 32"});
      EXPECT_EQ(calls, want) << what;
    }
  }
}

TEST_F(InputTest, AGroupThatComesBackGivesTheRunToTheNewestSourceStillHeld) {
  Load(R"({"name": "Holder", "children": [)" + RunGroupScene() + "]}");
  Engine& e = *f.engine;
  input.KeyDown(e, "Right");
  input.KeyDown(e, "Left");
  e.Find("Holder")->SetActive(false);
  input.Refresh(e);
  e.Find("Holder")->SetActive(true);
  // Right is the older key and Left the newer, both still down. The journal gains one press 10
  // here and no press 20, so the older key does not press first and then give way.
  input.Refresh(e);
  EXPECT_TRUE(ButtonOf("RunLeft").pressed());
  EXPECT_FALSE(ButtonOf("RunRight").pressed());
  input.KeyUp(e, "Left");
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  input.KeyUp(e, "Right");
  EXPECT_EQ(calls, (std::vector<std::string>{"press 20", "release 21", "press 10", "release 11", "press 10",
                                             "release 11", "click 12", "press 20", "release 21", "click 22"}));
}

TEST_F(InputTest, AThumbSlidingBetweenTheRunButtonsTurnsTheRunAndNeverPressesATapControl) {
  // The run buttons stand 40 canvas pixels apart; the kick is a tap control.
  struct Slide {
    const char* what;
    std::vector<std::pair<const char*, float>> path;  // over a control, at a fraction of its width
    const char* heldAtEnd;
    std::vector<std::string> expected;
  };
  // A fraction becomes canvas x as the button's left edge plus 200 times the fraction. RunLeft at
  // 1.1 is 40 + 220 = 260, the middle of the gap, RunRight at -0.1 is the same 260, and RunRight
  // at 1.5 is 580, clear of both run buttons.
  const Slide slides[] = {
      {"across the gap", {{"RunLeft", 0.5f}, {"RunLeft", 1.1f}, {"RunRight", 0.5f}}, "RunRight",
       {"press 10", "release 11", "press 20"}},
      {"straight across", {{"RunLeft", 0.5f}, {"RunRight", 0.1f}}, "RunRight", {"press 10", "release 11", "press 20"}},
      {"into the gap and back", {{"RunRight", 0.5f}, {"RunRight", -0.1f}, {"RunRight", 0.3f}}, "RunRight",
       {"press 20"}},
      {"on to a tap control", {{"RunRight", 0.5f}, {"RunRight", 1.5f}, {"Kick", 0.5f}}, nullptr, {"press 20", "release 21"}},
  };
  const PointerId pointers[] = {{0, 3}, {kMouseDevice, 0}};
  for (const Slide& sl : slides) {
    for (const PointerId& id : pointers) {
      const std::string what = std::string(sl.what) + (id.device == kMouseDevice ? ", mouse" : ", finger");
      Load(RunGroupScene());
      calls.clear();
      auto at = [&](const std::pair<const char*, float>& p) { return At(p.first, p.second); };
      input.PointerDown(*f.engine, id, at(sl.path[0]).first, at(sl.path[0]).second);
      for (std::size_t i = 1; i < sl.path.size(); ++i) {
        input.PointerMove(*f.engine, id, at(sl.path[i]).first, at(sl.path[i]).second);
        // This reads the first control of the path, which is right only while a row visits its
        // off-button point before it reaches another control. New rows must keep that order.
        if (sl.path[i].second > 1.0f || sl.path[i].second < 0.0f) {
          EXPECT_TRUE(ButtonOf(sl.path[0].first).pressed()) << what << ": in the gap the thumb keeps its run";
        }
      }
      for (const char* b : {"RunLeft", "RunRight", "Kick"})
        EXPECT_EQ(ButtonOf(b).pressed(), sl.heldAtEnd && std::string(b) == sl.heldAtEnd) << what << ": " << b;
      // Compared before the pointer lifts, so the last release and click are not in the expected
      // lists.
      EXPECT_EQ(calls, sl.expected) << what;
      input.PointerUp(*f.engine, id, at(sl.path.back()).first, at(sl.path.back()).second);
      EXPECT_EQ(input.pointersHolding(), 0u) << what;
    }
  }
}

TEST_F(InputTest, AHitMarginWidensWhereFingersFindAButtonAndNothingElse) {
  Load(RunGroupScene("[20, 10]"));
  const Rect left = UiRect(*f.engine->Find("RunLeft"), screen);
  EXPECT_EQ(left, (Rect{40, 40, 200, 200})) << "the picture keeps its rectangle";
  struct Case {
    Vec2 p;
    const char* hit;
  };
  // The margin adds 20 at each side and 10 above and below, so RunLeft is found from x 20 and y 30
  // up to just short of x 260 and y 250. The shared border at x 260 goes to RunRight.
  const Case cases[] = {
      {{259, 100}, "RunLeft"}, {{260, 100}, "RunRight"}, {{20, 30}, "RunLeft"},
      {{19, 100}, nullptr},    {{100, 29}, nullptr},      {{100, 249}, "RunLeft"},
  };
  for (const Case& c : cases) {
    const PointerHit hit = HitTest(*f.engine, screen, c.p);
    EXPECT_EQ(hit.object ? hit.object->name() : std::string("nothing"), c.hit ? c.hit : "nothing")
        << c.p.x << ", " << c.p.y;
  }
  // The meeting areas leave no gap for a sliding thumb to fall into.
  Down(1, At("RunLeft"));
  // Canvas y counts up from the bottom and pointer y down from the top, hence the 1 minus. The two
  // moves land half a pixel either side of the border at 260.
  input.PointerMove(*f.engine, {0, 1}, 259.5f / screen.canvasWidth, 1 - 100 / screen.canvasHeight);
  input.PointerMove(*f.engine, {0, 1}, 260.5f / screen.canvasWidth, 1 - 100 / screen.canvasHeight);
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  EXPECT_FALSE(ButtonOf("RunLeft").pressed());

  // A negative margin makes the whole scene fail to load, and the last log line must name the key
  // at fault.
  f.dir.Write("scenes/Bad.json", R"({"objects": [{"name": "B", "ui": {}, "button": {"hitMargin": [-1, 0]}}]})");
  EXPECT_FALSE(f.engine->LoadSceneNow("Bad"));
  EXPECT_NE(f.engine->log().lines().back().find("\"button.hitMargin\""), std::string::npos)
      << f.engine->log().lines().back();
}

}  // namespace
}  // namespace kick::test
