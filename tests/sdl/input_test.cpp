// Pointers, keys and gamepads reaching buttons and sliders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sdl/input_fixture.h"

namespace kick::test {
namespace {

TEST_F(InputTest, TwoFingersHoldTwoButtonsAtOnce) {
  Load(ButtonJson("RunRight", kLeftUi, 10) + ", " + ButtonJson("Jump", kRightUi, 20));
  Down(1, At("RunRight"));
  Down(2, At("Jump"));
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  EXPECT_TRUE(ButtonOf("Jump").pressed());

  // Each lift writes its release before its click, and the fingers are told apart by id, so the
  // second finger can leave before the first.
  Up(2, At("Jump"));
  EXPECT_FALSE(ButtonOf("Jump").pressed());
  EXPECT_TRUE(ButtonOf("RunRight").pressed()) << "letting go of one button keeps the other held";

  Up(1, At("RunRight"));
  EXPECT_FALSE(ButtonOf("RunRight").pressed());
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "press 20", "release 21", "click 22", "release 11", "click 12"}));
}

TEST_F(InputTest, AFingerOnAHeldControlKeepsItOffEveryControlAndTakesTheHeldControlItSlidesOnto) {
  // This button starts at x 240, just where RunLeft ends (40 + 200), so there is no gap between
  // them. Neither names a group: a slide passes between held controls without one.
  const char* kNextUi = R"({"anchor": [0, 0], "pivot": [0, 0], "offset": [240, 40], "size": [200, 200]})";
  Load(ButtonJson("RunLeft", kLeftUi, 10) + ", " + ButtonJson("RunRight", kNextUi, 20) + ", " +
       R"({"name": "Tap", "ui": {"anchor": [1, 0], "pivot": [1, 0], "offset": [-40, 40], "size": [200, 200]},
           "image": {}, "button": {"onPress": [{"object": "Board", "component": "Probe", "method": "Pressed", "arg": 30}]}})");
  auto move = [&](std::pair<float, float> p) { input.PointerMove(*f.engine, {0, 1}, p.first, p.second); };
  Down(1, At("RunLeft"));
  move(At("RunLeft", 0.9f, 0.9f));
  EXPECT_TRUE(ButtonOf("RunLeft").pressed()) << "moving inside the control keeps it held";
  // The finger leaves RunLeft without lifting on it, so the journal gains release 11 and press 20
  // but no click 12.
  move(At("RunRight"));
  EXPECT_FALSE(ButtonOf("RunLeft").pressed());
  EXPECT_TRUE(ButtonOf("RunRight").pressed()) << "a thumb rocking between run buttons changes direction";
  // A height fraction of 3 is canvas y 40 + 200 * 3 = 640, far above the row of buttons.
  move(At("RunRight", 0.5f, 3.0f));
  EXPECT_TRUE(ButtonOf("RunRight").pressed()) << "off every control a thumb keeps its run";
  Up(1, At("RunRight", 0.5f, 3.0f));
  EXPECT_FALSE(ButtonOf("RunRight").pressed()) << "lifted away from it: let go, no click";
  // A tap control is not taken by a finger sliding onto it, and the run it
  // held lets go there.
  Down(1, At("RunRight"));
  move(At("Tap"));
  EXPECT_FALSE(ButtonOf("Tap").pressed());
  EXPECT_FALSE(ButtonOf("RunRight").pressed());
  // Press 30 is missing because Tap was never pressed, and no click appears because no finger
  // lifted over the control it was holding.
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "press 20", "release 21", "press 20", "release 21"}));
}

TEST_F(InputTest, PressReleaseAndClickReachTheirHandlersWithTheirArguments) {
  Load(ButtonJson("Go", kLeftUi, 1));
  struct Case {
    const char* what;
    float upX, upY;  // where the finger lets go, as a fraction of the button
    std::vector<std::string> expected;
  };
  // The button starts at x 40 and is 200 wide, so a fraction of 3 lands at x 640, well off it,
  // while 0.9 and 0.1 stay inside.
  const Case cases[] = {
      {"let go over the button", 0.9f, 0.1f, {"press 1", "release 2", "click 3"}},
      {"slid off before letting go", 3.0f, 0.5f, {"press 1", "release 2"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    Down(7, At("Go"));
    // No move is sent first, so the place of the lift alone has to decide whether the release is
    // also a click.
    Up(7, At("Go", c.upX, c.upY));
    EXPECT_EQ(calls, c.expected) << c.what;
    EXPECT_FALSE(ButtonOf("Go").pressed()) << c.what;
  }
}

TEST_F(InputTest, AKeyPressesEveryLiveButtonCarryingItAndIgnoresRepeats) {
  Load(ButtonJson("Jump", kLeftUi, 10, R"(, "keys": ["Space", "W"])") + ", " +
       ButtonJson("Shout", kRightUi, 20, R"(, "keys": ["Space"])") + ", " +
       ButtonJson("Hidden", kRightUi, 30, R"(, "keys": ["Space"])"));
  // Hidden lists the same key and has the same rectangle as Shout. Any entry from 30 to 32 would
  // mean that an inactive button was reached.
  f.engine->Find("Hidden")->SetActive(false);

  input.KeyDown(*f.engine, "space");  // SDL names match whatever their case
  input.KeyDown(*f.engine, "Space");  // a repeat
  EXPECT_TRUE(ButtonOf("Jump").pressed());
  EXPECT_TRUE(ButtonOf("Shout").pressed());
  EXPECT_FALSE(ButtonOf("Hidden").pressed());
  input.KeyUp(*f.engine, "Space");
  // Buttons sharing a key are handled one after another in scene order, and each one finishes its
  // release and click before the next begins.
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "press 20", "release 11", "click 12", "release 21", "click 22"}));

  // A finger and a key on the same button: it stays down until both let go.
  calls.clear();
  // The finger presses Jump, W joins without a second press, and the finger's lift writes nothing,
  // not even a click. The release and click wait for W, the last holder.
  Down(1, At("Jump"));
  input.KeyDown(*f.engine, "W");
  Up(1, At("Jump"));
  EXPECT_TRUE(ButtonOf("Jump").pressed());
  input.KeyUp(*f.engine, "W");
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "click 12"}));
}

TEST_F(InputTest, APanelOverAButtonKeepsItOutOfReach) {
  // The panel comes later in scene order, so it is drawn over the button.
  Load(ButtonJson("Play", kLeftUi, 1, R"(, "keys": ["Escape"])") +
       R"(, {"name": "Panel", "ui": {"stretch": true}, "image": {"color": [0, 0, 0, 128]},
    "children": [{"name": "Caption", "ui": {"stretch": true}, "text": {"text": "Paused"}}]})");
  Down(1, At("Play"));
  Up(1, At("Play"));
  input.KeyDown(*f.engine, "Escape");  // its key is out of reach as well
  input.KeyUp(*f.engine, "Escape");
  EXPECT_TRUE(calls.empty());
  // The caption fills the panel and comes later still, yet the hit is the panel: plain text does
  // not catch the pointer, and neither does the button underneath.
  EXPECT_EQ(HitTest(*f.engine, screen, UiRect(*f.engine->Find("Play"), screen).center()).object,
            f.engine->Find("Panel"));

  // The same finger presses Play once the panel is gone, so its earlier fruitless press left
  // nothing behind.
  f.engine->Find("Panel")->SetActive(false);
  Down(1, At("Play"));
  EXPECT_TRUE(ButtonOf("Play").pressed());
}

TEST_F(InputTest, LabelsAndIconsInsideAButtonPressTheButton) {
  // Only onClick is bound, so a full press and lift shows up as the single entry click 5.
  Load(R"({"name": "Play", "ui": {"size": [400, 120]}, "image": {"color": [0, 120, 0]},
    "button": {"onClick": [{"object": "Board", "component": "Probe", "method": "Clicked", "arg": 5}]},
    "children": [{"name": "Icon", "ui": {"anchor": [0, 0.5], "pivot": [0, 0.5], "size": [100, 100]}, "image": {}},
                 {"name": "Label", "ui": {"stretch": true}, "text": {"text": "Play"}}]})");
  // The icon's centre is 50 from the button's left edge and the label's is 200, outside the 100
  // wide icon. Each point therefore tests its own child, one with an image and one with text.
  for (const char* part : {"Icon", "Label"}) {
    calls.clear();
    Down(3, At(part));
    Up(3, At(part));
    EXPECT_EQ(calls, (std::vector<std::string>{"click 5"})) << part;
  }
}

TEST_F(InputTest, AButtonThatCannotBePressedIgnoresPointersAndKeys) {
  struct Case {
    const char* what;
    void (*make)(GameObject&);
  };
  const Case cases[] = {
      {"inactive object", [](GameObject& o) { o.SetActive(false); }},
      {"not interactable", [](GameObject& o) { o.GetComponent<Button>()->interactable = false; }},
      {"button switched off", [](GameObject& o) { o.GetComponent<Button>()->SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    // Loading again for each case gives a fresh button, so the state set by one case does not
    // carry over to the next.
    Load(ButtonJson("Go", kLeftUi, 1, R"(, "keys": ["Return"])"));
    c.make(*f.engine->Find("Go"));
    calls.clear();
    Down(1, At("Go"));
    Up(1, At("Go"));
    input.KeyDown(*f.engine, "Return");
    input.KeyUp(*f.engine, "Return");
    EXPECT_TRUE(calls.empty()) << c.what;
    EXPECT_FALSE(ButtonOf("Go").pressed()) << c.what;
  }
}

TEST_F(InputTest, AButtonHiddenUnderAFingerLetsGoOnceAndCanBePressedAgain) {
  Load(ButtonJson("Go", kLeftUi, 1));
  Down(1, At("Go"));
  // No Refresh runs between hiding and showing, so hiding alone has to end the hold. The button
  // does not come back pressed either; that takes a Refresh with the source still down.
  f.engine->Find("Go")->SetActive(false);
  f.engine->Find("Go")->SetActive(true);
  Up(1, At("Go"));  // the finger that was holding it: no click, no second release
  EXPECT_EQ(calls, (std::vector<std::string>{"press 1", "release 2"}));
  EXPECT_EQ(input.pointersHolding(), 0u);

  calls.clear();
  Down(2, At("Go"));
  Up(2, At("Go"));
  EXPECT_EQ(calls, (std::vector<std::string>{"press 1", "release 2", "click 3"}));
}

TEST_F(InputTest, AFingerThatGoesDownAgainWithoutLiftingLetsGoWithoutAClick) {
  // Some devices drop a finger's "up" when the app is interrupted.
  Load(ButtonJson("RunRight", kLeftUi, 10) + ", " + ButtonJson("Jump", kRightUi, 20));
  Down(1, At("RunRight"));
  // The same finger id goes down a second time. Its old hold must end first, which is why release
  // 11 comes before press 20, and there is no click 12 because no lift was seen.
  Down(1, At("Jump"));
  EXPECT_FALSE(ButtonOf("RunRight").pressed());
  EXPECT_TRUE(ButtonOf("Jump").pressed());
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "press 20"}));
}

TEST_F(InputTest, ASliderFollowsTheFingerThatGrabbedIt) {
  // With a range of 0 to 1, the fraction of the track under the finger is the value itself.
  Load(R"({"name": "Volume", "ui": {"size": [1000, 40]},
    "slider": {"min": 0, "max": 1, "value": 0.5,
               "onValueChanged": [{"object": "Board", "component": "Probe", "method": "Volume"}]}})");
  Slider& s = *f.engine->Find("Volume")->GetComponent<Slider>();
  // Grabbing the track moves the value to the finger at once, from 0.5 to 0.25, without waiting
  // for a move.
  Down(4, At("Volume", 0.25f));
  EXPECT_NEAR(s.value(), 0.25f, 1e-4);
  input.PointerMove(*f.engine, {0, 4}, At("Volume", 0.8f).first, 0.0f);  // dragging off the track keeps hold
  EXPECT_NEAR(s.value(), 0.8f, 1e-4);
  input.PointerMove(*f.engine, {0, 4}, At("Volume", 1.7f).first, 0.5f);  // past the end: clamped
  EXPECT_NEAR(s.value(), 1.0f, 1e-4);
  // The lift sets the value from its own position as well, so the slider ends at 0.6 and not at
  // the clamped 1.
  Up(4, At("Volume", 0.6f));
  input.PointerMove(*f.engine, {0, 4}, At("Volume", 0.1f).first, 0.5f);  // let go: no longer dragging
  EXPECT_NEAR(s.value(), 0.6f, 1e-4);
  // The probe rounds to whole hundredths, so 0.8 is written as volume 80. A fifth entry would mean
  // that the move after the lift had still dragged the slider.
  EXPECT_EQ(calls, (std::vector<std::string>{"volume 25", "volume 80", "volume 100", "volume 60"}));
}

TEST(StickDirection, TurnsOnPastTheThresholdAndOffOnlyNearTheMiddle) {
  struct Case {
    float value;
    int previous, expected;
  };
  // The same lean gives different answers depending on the direction before it: 0.4 keeps a run
  // that is already on, while even 0.49 does not start one. This stops a stick resting near the
  // threshold from flickering. A hard push the other way turns at once from 1 to -1, and a value
  // that is not a number counts as the middle.
  const Case cases[] = {
      {0.0f, 0, 0},   {0.49f, 0, 0},  {0.5f, 0, 1},   {0.4f, 1, 1},    {0.3f, 1, 0},
      {-0.6f, 0, -1}, {-0.4f, -1, -1}, {-0.3f, -1, 0}, {-0.9f, 1, -1}, {NAN, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StickDirection(c.value, c.previous), c.expected) << c.value << " from " << c.previous;
}

TEST_F(InputTest, GamepadButtonsAndTheStickPressButtonsUntilThePadGoesAway) {
  Load(ButtonJson("RunRight", kLeftUi, 10, R"(, "gamepad": ["dpright"])") + ", " +
       ButtonJson("Kick", kRightUi, 20, R"(, "gamepad": ["a"])"));
  // RunRight lists only dpright, so this shows the stick standing in for the d-pad.
  input.GamepadStickX(*f.engine, 3, 0.8f);
  input.GamepadButton(*f.engine, 3, "a", true);
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  EXPECT_TRUE(ButtonOf("Kick").pressed());
  input.GamepadStickX(*f.engine, 3, 0.4f);  // still leaning right
  EXPECT_TRUE(ButtonOf("RunRight").pressed());

  input.GamepadRemoved(3);
  EXPECT_FALSE(ButtonOf("RunRight").pressed());
  EXPECT_FALSE(ButtonOf("Kick").pressed());
  // Both releases must come after the pad is gone, but the test leaves their order open.
  EXPECT_THAT(calls, ::testing::UnorderedElementsAre("press 10", "press 20", "release 11", "release 21"))
      << "a pad pulled out lets go without clicking";
}

TEST_F(InputTest, APadPulledOutLetsGoOnlyOfWhatItHeldAndLeavesNothingForTheNextPad) {
  Load(ButtonJson("RunRight", kLeftUi, 10, R"(, "gamepad": ["dpright"])") + ", " +
       ButtonJson("Kick", kRightUi, 20, R"(, "gamepad": ["a"])"));
  // RunRight ends up with three holders: the d-pad and the stick of pad 3, and the stick of pad 4.
  // Removing pad 3 has to drop its two and leave the third.
  input.GamepadButton(*f.engine, 3, "dpright", true);
  input.GamepadStickX(*f.engine, 4, 0.9f);  // a second pad runs the same way
  input.GamepadButton(*f.engine, 31, "a", true);
  input.GamepadStickX(*f.engine, 3, 0.9f);
  calls.clear();

  input.GamepadRemoved(3);
  EXPECT_TRUE(ButtonOf("RunRight").pressed()) << "the other pad still holds the run";
  EXPECT_TRUE(ButtonOf("Kick").pressed()) << "pad 31 is not pad 3";
  // Pad 3's hold has already been dropped, so this must not be counted again and take away the
  // hold of pad 4.
  input.GamepadButton(*f.engine, 3, "dpright", false);  // a late "up" from the pad that is gone
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  input.GamepadStickX(*f.engine, 4, 0.0f);
  EXPECT_FALSE(ButtonOf("RunRight").pressed());

  // A pad plugged in under the same number starts with its stick in the middle:
  // a lean short of a press is nothing, a push past it runs.
  calls.clear();
  // The stick of pad 3 was at 0.9 when it was removed. If that direction had been remembered, 0.4
  // would be enough to keep the run on and would press the button here.
  input.GamepadStickX(*f.engine, 3, 0.4f);
  EXPECT_TRUE(calls.empty());
  input.GamepadStickX(*f.engine, 3, 0.7f);
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  // This pad has held Kick since before the removal, so its lift is an ordinary one and clicks.
  input.GamepadButton(*f.engine, 31, "a", false);
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 21", "click 22"}));
}

TEST_F(InputTest, LosingFocusLetsGoOfEverythingThenClicksTheMarkedButtonsAFingerCouldReach) {
  const char* kTopRightUi = R"({"anchor": [1, 1], "pivot": [1, 1], "offset": [-40, -40], "size": [100, 100]})";
  const char* kTopLeftUi = R"({"anchor": [0, 1], "pivot": [0, 1], "offset": [40, -40], "size": [100, 100]})";
  const std::string marked = R"(, "pressOnFocusLoss": true)";
  // Pause, Covered, Off and Stuck are marked, but only Pause can be pressed: Cover lies over
  // Covered, Off is made inactive below, and Stuck is not interactable. Run and Jump are unmarked
  // and are there to be held.
  Load(ButtonJson("Pause", kTopRightUi, 10, marked) + ", " +
       ButtonJson("Run", kLeftUi, 20) + ", " +
       ButtonJson("Jump", kRightUi, 30, R"(, "keys": ["Space"])") + ", " +
       ButtonJson("Covered", kTopLeftUi, 40, marked) + ", " +
       ButtonJson("Off", R"({"size": [100, 100]})", 50, marked) + ", " +
       ButtonJson("Stuck", R"({"offset": [300, 0], "size": [100, 100]})", 60, marked + R"(, "interactable": false)") +
       R"(, {"name": "Cover", "ui": {"anchor": [0, 1], "pivot": [0, 1], "size": [400, 400]}, "image": {}})");
  f.engine->Find("Off")->SetActive(false);
  Down(1, At("Run"));
  input.KeyDown(*f.engine, "Space");
  calls.clear();

  input.FocusLost(*f.engine);
  // This has to stop the test when it fails, because the ranges below start two entries into the
  // journal.
  ASSERT_EQ(calls.size(), 5u);
  // The finger and the key may let go in either order, but both must do so before the first click
  // begins.
  EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 2),
              ::testing::UnorderedElementsAre("release 21", "release 31"))
      << "held controls let go first, without a click";
  EXPECT_THAT(std::vector<std::string>(calls.begin() + 2, calls.end()),
              ::testing::ElementsAre("press 10", "release 11", "click 12"))
      << "then only the marked button in reach is clicked";
  EXPECT_FALSE(ButtonOf("Pause").pressed());
  EXPECT_EQ(input.pointersHolding(), 0u);
  calls.clear();
  Up(1, At("Run"));
  input.KeyUp(*f.engine, "Space");
  EXPECT_TRUE(calls.empty()) << "the finger and the key that were down when focus went do nothing when they lift";

  // The cover gone, the marked button beneath it is in reach too.
  f.engine->Find("Cover")->SetActive(false);
  // Nothing is held this time, so there are no releases in front. Off and Stuck remain out of
  // reach, which leaves two full clicks, six entries in all.
  input.FocusLost(*f.engine);
  EXPECT_THAT(calls, ::testing::UnorderedElementsAre("press 10", "release 11", "click 12", "press 40", "release 41",
                                                     "click 42"));
}

}  // namespace
}  // namespace kick::test
