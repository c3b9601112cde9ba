// Pointers, keys and gamepads reaching buttons and sliders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

/// Writes down every handler call it gets, with its argument.
class Probe : public Component {
 public:
  KICK_COMPONENT(Probe);
  static inline std::vector<std::string>* journal = nullptr;
  void Pressed(int n) { Note("press " + std::to_string(n)); }
  void Released(int n) { Note("release " + std::to_string(n)); }
  void Clicked(int n) { Note("click " + std::to_string(n)); }
  void Volume(float v) { Note("volume " + std::to_string(static_cast<int>(v * 100 + 0.5f))); }

 private:
  static void Note(std::string s) {
    if (journal) journal->push_back(std::move(s));
  }
};

/// A button object's JSON: bound to the probe with arguments base, base+1, base+2.
std::string ButtonJson(const std::string& name, const std::string& ui, int base, const std::string& extra = "") {
  auto bind = [&](const char* method, int arg) {
    return std::string(R"([{"object": "Board", "component": "Probe", "method": ")") + method + R"(", "arg": )" +
           std::to_string(arg) + "}]";
  };
  return R"({"name": ")" + name + R"(", "ui": )" + ui + R"(, "image": {"color": [200, 200, 200]},
    "button": {"onPress": )" + bind("Pressed", base) + R"(, "onRelease": )" + bind("Released", base + 1) +
         R"(, "onClick": )" + bind("Clicked", base + 2) + extra + "}}";
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Probe::journal = &calls;
    f.engine->registry()
        .Register<Probe>()
        .Handler("Pressed", &Probe::Pressed)
        .Handler("Released", &Probe::Released)
        .Handler("Clicked", &Probe::Clicked)
        .Handler("Volume", &Probe::Volume);
    input.SetScreen(screen);
  }
  void TearDown() override { Probe::journal = nullptr; }

  void Load(const std::string& objects) {
    f.Load("Pad", R"({"objects": [{"name": "Board", "components": [{"class": "Probe"}]}, )" + objects + "]}");
  }
  Button& ButtonOf(const char* name) { return *f.engine->Find(name)->GetComponent<Button>(); }
  /// Window fractions of a point inside an object's rectangle (0.5, 0.5: its centre).
  std::pair<float, float> At(const char* name, float fx = 0.5f, float fy = 0.5f) {
    const Rect r = UiRect(*f.engine->Find(name), screen);
    const Vec2 p{r.x + r.w * fx, r.y + r.h * fy};
    return {p.x / screen.canvasWidth, 1 - p.y / screen.canvasHeight};
  }
  void Down(std::int64_t finger, std::pair<float, float> p) { input.PointerDown(*f.engine, {0, finger}, p.first, p.second); }
  void Up(std::int64_t finger, std::pair<float, float> p) { input.PointerUp(*f.engine, {0, finger}, p.first, p.second); }

  test::SceneFixture f;
  Screen screen = Screen::ForPixels(1920, 1080);
  Input input;
  std::vector<std::string> calls;
};

const char* kLeftUi = R"({"anchor": [0, 0], "pivot": [0, 0], "offset": [40, 40], "size": [200, 200]})";
const char* kRightUi = R"({"anchor": [1, 0], "pivot": [1, 0], "offset": [-40, 40], "size": [200, 200]})";

TEST_F(InputTest, TwoFingersHoldTwoButtonsAtOnce) {
  Load(ButtonJson("RunRight", kLeftUi, 10) + ", " + ButtonJson("Jump", kRightUi, 20));
  Down(1, At("RunRight"));
  Down(2, At("Jump"));
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  EXPECT_TRUE(ButtonOf("Jump").pressed());

  Up(2, At("Jump"));
  EXPECT_FALSE(ButtonOf("Jump").pressed());
  EXPECT_TRUE(ButtonOf("RunRight").pressed()) << "letting go of one button keeps the other held";

  Up(1, At("RunRight"));
  EXPECT_FALSE(ButtonOf("RunRight").pressed());
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "press 20", "release 21", "click 22", "release 11", "click 12"}));
}

TEST_F(InputTest, AFingerOnAHeldControlKeepsItOffEveryControlAndTakesTheHeldControlItSlidesOnto) {
  const char* kNextUi = R"({"anchor": [0, 0], "pivot": [0, 0], "offset": [240, 40], "size": [200, 200]})";
  Load(ButtonJson("RunLeft", kLeftUi, 10) + ", " + ButtonJson("RunRight", kNextUi, 20) + ", " +
       R"({"name": "Tap", "ui": {"anchor": [1, 0], "pivot": [1, 0], "offset": [-40, 40], "size": [200, 200]},
           "image": {}, "button": {"onPress": [{"object": "Board", "component": "Probe", "method": "Pressed", "arg": 30}]}})");
  auto move = [&](std::pair<float, float> p) { input.PointerMove(*f.engine, {0, 1}, p.first, p.second); };
  Down(1, At("RunLeft"));
  move(At("RunLeft", 0.9f, 0.9f));
  EXPECT_TRUE(ButtonOf("RunLeft").pressed()) << "moving inside the control keeps it held";
  move(At("RunRight"));
  EXPECT_FALSE(ButtonOf("RunLeft").pressed());
  EXPECT_TRUE(ButtonOf("RunRight").pressed()) << "a thumb rocking between run buttons changes direction";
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
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "press 20", "release 21", "press 20", "release 21"}));
}

TEST_F(InputTest, PressReleaseAndClickReachTheirHandlersWithTheirArguments) {
  Load(ButtonJson("Go", kLeftUi, 1));
  struct Case {
    const char* what;
    float upX, upY;  // where the finger lets go, as a fraction of the button
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"let go over the button", 0.9f, 0.1f, {"press 1", "release 2", "click 3"}},
      {"slid off before letting go", 3.0f, 0.5f, {"press 1", "release 2"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    Down(7, At("Go"));
    Up(7, At("Go", c.upX, c.upY));
    EXPECT_EQ(calls, c.expected) << c.what;
    EXPECT_FALSE(ButtonOf("Go").pressed()) << c.what;
  }
}

TEST_F(InputTest, AKeyPressesEveryLiveButtonCarryingItAndIgnoresRepeats) {
  Load(ButtonJson("Jump", kLeftUi, 10, R"(, "keys": ["Space", "W"])") + ", " +
       ButtonJson("Shout", kRightUi, 20, R"(, "keys": ["Space"])") + ", " +
       ButtonJson("Hidden", kRightUi, 30, R"(, "keys": ["Space"])"));
  f.engine->Find("Hidden")->SetActive(false);

  input.KeyDown(*f.engine, "space");  // SDL names match whatever their case
  input.KeyDown(*f.engine, "Space");  // a repeat
  EXPECT_TRUE(ButtonOf("Jump").pressed());
  EXPECT_TRUE(ButtonOf("Shout").pressed());
  EXPECT_FALSE(ButtonOf("Hidden").pressed());
  input.KeyUp(*f.engine, "Space");
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "press 20", "release 11", "click 12", "release 21", "click 22"}));

  // A finger and a key on the same button: it stays down until both let go.
  calls.clear();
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
  EXPECT_EQ(HitTest(*f.engine, screen, UiRect(*f.engine->Find("Play"), screen).center()).object,
            f.engine->Find("Panel"));

  f.engine->Find("Panel")->SetActive(false);
  Down(1, At("Play"));
  EXPECT_TRUE(ButtonOf("Play").pressed());
}

TEST_F(InputTest, LabelsAndIconsInsideAButtonPressTheButton) {
  Load(R"({"name": "Play", "ui": {"size": [400, 120]}, "image": {"color": [0, 120, 0]},
    "button": {"onClick": [{"object": "Board", "component": "Probe", "method": "Clicked", "arg": 5}]},
    "children": [{"name": "Icon", "ui": {"anchor": [0, 0.5], "pivot": [0, 0.5], "size": [100, 100]}, "image": {}},
                 {"name": "Label", "ui": {"stretch": true}, "text": {"text": "Play"}}]})");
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
  Down(1, At("Jump"));
  EXPECT_FALSE(ButtonOf("RunRight").pressed());
  EXPECT_TRUE(ButtonOf("Jump").pressed());
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "press 20"}));
}

TEST_F(InputTest, ASliderFollowsTheFingerThatGrabbedIt) {
  Load(R"({"name": "Volume", "ui": {"size": [1000, 40]},
    "slider": {"min": 0, "max": 1, "value": 0.5,
               "onValueChanged": [{"object": "Board", "component": "Probe", "method": "Volume"}]}})");
  Slider& s = *f.engine->Find("Volume")->GetComponent<Slider>();
  Down(4, At("Volume", 0.25f));
  EXPECT_NEAR(s.value(), 0.25f, 1e-4);
  input.PointerMove(*f.engine, {0, 4}, At("Volume", 0.8f).first, 0.0f);  // dragging off the track keeps hold
  EXPECT_NEAR(s.value(), 0.8f, 1e-4);
  input.PointerMove(*f.engine, {0, 4}, At("Volume", 1.7f).first, 0.5f);  // past the end: clamped
  EXPECT_NEAR(s.value(), 1.0f, 1e-4);
  Up(4, At("Volume", 0.6f));
  input.PointerMove(*f.engine, {0, 4}, At("Volume", 0.1f).first, 0.5f);  // let go: no longer dragging
  EXPECT_NEAR(s.value(), 0.6f, 1e-4);
  EXPECT_EQ(calls, (std::vector<std::string>{"volume 25", "volume 80", "volume 100", "volume 60"}));
}

TEST(StickDirection, TurnsOnPastTheThresholdAndOffOnlyNearTheMiddle) {
  struct Case {
    float value;
    int previous, expected;
  };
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
  input.GamepadStickX(*f.engine, 3, 0.8f);
  input.GamepadButton(*f.engine, 3, "a", true);
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  EXPECT_TRUE(ButtonOf("Kick").pressed());
  input.GamepadStickX(*f.engine, 3, 0.4f);  // still leaning right
  EXPECT_TRUE(ButtonOf("RunRight").pressed());

  input.GamepadRemoved(3);
  EXPECT_FALSE(ButtonOf("RunRight").pressed());
  EXPECT_FALSE(ButtonOf("Kick").pressed());
  EXPECT_THAT(calls, ::testing::UnorderedElementsAre("press 10", "press 20", "release 11", "release 21"))
      << "a pad pulled out lets go without clicking";
}

TEST_F(InputTest, APadPulledOutLetsGoOnlyOfWhatItHeldAndLeavesNothingForTheNextPad) {
  Load(ButtonJson("RunRight", kLeftUi, 10, R"(, "gamepad": ["dpright"])") + ", " +
       ButtonJson("Kick", kRightUi, 20, R"(, "gamepad": ["a"])"));
  input.GamepadButton(*f.engine, 3, "dpright", true);
  input.GamepadStickX(*f.engine, 4, 0.9f);  // a second pad runs the same way
  input.GamepadButton(*f.engine, 31, "a", true);
  input.GamepadStickX(*f.engine, 3, 0.9f);
  calls.clear();

  input.GamepadRemoved(3);
  EXPECT_TRUE(ButtonOf("RunRight").pressed()) << "the other pad still holds the run";
  EXPECT_TRUE(ButtonOf("Kick").pressed()) << "pad 31 is not pad 3";
  input.GamepadButton(*f.engine, 3, "dpright", false);  // a late "up" from the pad that is gone
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  input.GamepadStickX(*f.engine, 4, 0.0f);
  EXPECT_FALSE(ButtonOf("RunRight").pressed());

  // A pad plugged in under the same number starts with its stick in the middle:
  // a lean short of a press is nothing, a push past it runs.
  calls.clear();
  input.GamepadStickX(*f.engine, 3, 0.4f);
  EXPECT_TRUE(calls.empty());
  input.GamepadStickX(*f.engine, 3, 0.7f);
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  input.GamepadButton(*f.engine, 31, "a", false);
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 21", "click 22"}));
}

TEST_F(InputTest, LosingFocusLetsGoOfEverythingThenClicksTheMarkedButtonsAFingerCouldReach) {
  const char* kTopRightUi = R"({"anchor": [1, 1], "pivot": [1, 1], "offset": [-40, -40], "size": [100, 100]})";
  const char* kTopLeftUi = R"({"anchor": [0, 1], "pivot": [0, 1], "offset": [40, -40], "size": [100, 100]})";
  const std::string marked = R"(, "pressOnFocusLoss": true)";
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
  ASSERT_EQ(calls.size(), 5u);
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
  input.FocusLost(*f.engine);
  EXPECT_THAT(calls, ::testing::UnorderedElementsAre("press 10", "release 11", "click 12", "press 40", "release 41",
                                                     "click 42"));
}

/// A source held down and let go again, as a test's table names it.
struct HeldSource {
  const char* what;
  void (*down)(Input&, Engine&, std::pair<float, float> at);
  void (*up)(Input&, Engine&, std::pair<float, float> at);
};

const HeldSource kHeldSources[] = {
    {"key", [](Input& in, Engine& e, auto) { in.KeyDown(e, "Right"); },
     [](Input& in, Engine& e, auto) { in.KeyUp(e, "Right"); }},
    {"pad button", [](Input& in, Engine& e, auto) { in.GamepadButton(e, 2, "dpright", true); },
     [](Input& in, Engine& e, auto) { in.GamepadButton(e, 2, "dpright", false); }},
    {"stick", [](Input& in, Engine& e, auto) { in.GamepadStickX(e, 3, 0.9f); },
     [](Input& in, Engine& e, auto) { in.GamepadStickX(e, 3, 0.0f); }},
    {"finger", [](Input& in, Engine& e, auto at) { in.PointerDown(e, {0, 5}, at.first, at.second); },
     [](Input& in, Engine& e, auto at) { in.PointerUp(e, {0, 5}, at.first, at.second); }},
    {"mouse", [](Input& in, Engine& e, auto at) { in.PointerDown(e, {kMouseDevice, 0}, at.first, at.second); },
     [](Input& in, Engine& e, auto at) { in.PointerUp(e, {kMouseDevice, 0}, at.first, at.second); }},
};

/// Ways a control goes away and comes back.
struct Absence {
  const char* what;
  void (*set)(Engine&, bool away);
};

const Absence kAbsences[] = {
    {"hidden", [](Engine& e, bool away) { e.Find("Run")->SetActive(!away); }},
    {"parent hidden", [](Engine& e, bool away) { e.Find("Holder")->SetActive(!away); }},
    {"button switched off", [](Engine& e, bool away) { e.Find("Run")->GetComponent<Button>()->SetEnabled(!away); }},
    {"not interactable", [](Engine& e, bool away) { e.Find("Run")->GetComponent<Button>()->interactable = !away; }},
    {"covered by a panel", [](Engine& e, bool away) { e.Find("Cover")->SetActive(away); }},
};

std::string AbsenceScene() {
  return R"({"name": "Holder", "children": [)" +
         ButtonJson("Run", kLeftUi, 10, R"(, "keys": ["Right"], "gamepad": ["dpright"])") +
         R"(]}, {"name": "Cover", "active": false, "ui": {"stretch": true}, "image": {"color": [0, 0, 0, 128]}})";
}

TEST_F(InputTest, AControlThatComesBackUnderAHeldSourceIsPressedAgainAndOnlyThen) {
  for (const HeldSource& src : kHeldSources) {
    for (const Absence& gone : kAbsences) {
      const std::string what = std::string(src.what) + ", " + gone.what;
      Load(AbsenceScene());
      Engine& e = *f.engine;
      calls.clear();
      src.down(input, e, At("Run"));
      gone.set(e, true);
      input.Refresh(e);
      EXPECT_FALSE(ButtonOf("Run").pressed()) << what << ": away, it lets go";
      input.Refresh(e);
      gone.set(e, false);
      input.Refresh(e);
      EXPECT_TRUE(ButtonOf("Run").pressed()) << what << ": back under the held source";
      input.Refresh(e);
      src.up(input, e, At("Run"));
      EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "press 10", "release 11", "click 12"}))
          << what;

      // Let go while it was away: it comes back released.
      calls.clear();
      src.down(input, e, At("Run"));
      gone.set(e, true);
      input.Refresh(e);
      src.up(input, e, At("Run"));
      gone.set(e, false);
      input.Refresh(e);
      EXPECT_FALSE(ButtonOf("Run").pressed()) << what;
      EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11"})) << what << ": nothing held, nothing pressed";
      EXPECT_EQ(input.pointersHolding(), 0u) << what;
    }
  }
}

TEST_F(InputTest, AskedToPressHeldControlsAgainEachHeldRunLetsGoAndIsPressedOnceAndATapIsNot) {
  Load(ButtonJson("Run", kLeftUi, 10, R"(, "keys": ["Right"])") + "," +
       R"({"name": "Tap", "ui": )" + kRightUi + R"(, "image": {},
         "button": {"keys": ["Up"], "onPress": [{"object": "Board", "component": "Probe", "method": "Pressed", "arg": 20}]}})");
  Engine& e = *f.engine;
  input.KeyDown(e, "Right");
  Down(1, At("Run"));
  input.KeyDown(e, "Up");
  input.Refresh(e);
  calls.clear();
  e.Notify(Engine::Change::PressHeldAgain);
  input.Refresh(e);
  EXPECT_EQ(calls, (std::vector<std::string>{"release 11", "press 10"})) << "one run, held twice, pressed once again";
  input.Refresh(e);
  EXPECT_EQ(calls.size(), 2u) << "only once for each request";
  input.KeyUp(e, "Right");
  EXPECT_TRUE(ButtonOf("Run").pressed()) << "the finger still holds it";
  Up(1, At("Run"));
  input.KeyUp(e, "Up");
  EXPECT_EQ(calls, (std::vector<std::string>{"release 11", "press 10", "release 11", "click 12"}));

  // A request while nothing is held is not kept for a later press.
  calls.clear();
  e.Notify(Engine::Change::PressHeldAgain);
  input.Refresh(e);
  input.KeyDown(e, "Right");
  input.Refresh(e);
  input.KeyUp(e, "Right");
  EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "click 12"}));
}

TEST_F(InputTest, AKeyPressedWhileItsControlWasAwayPressesItWhenItComesBack) {
  for (const Absence& gone : kAbsences) {
    Load(AbsenceScene());
    Engine& e = *f.engine;
    calls.clear();
    gone.set(e, true);
    input.KeyDown(e, "Right");
    input.GamepadButton(e, 2, "dpright", true);
    EXPECT_TRUE(calls.empty()) << gone.what;
    gone.set(e, false);
    input.Refresh(e);
    EXPECT_TRUE(ButtonOf("Run").pressed()) << gone.what;
    input.KeyUp(e, "Right");
    EXPECT_TRUE(ButtonOf("Run").pressed()) << gone.what << ": the pad still holds it";
    input.GamepadButton(e, 2, "dpright", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "click 12"})) << gone.what;
  }
}

TEST_F(InputTest, AKeyHeldWhileANewSceneLoadsPressesTheNewScenesButtonThatListsIt) {
  Load(ButtonJson("Play", kLeftUi, 1, R"(, "keys": ["Return"])"));
  input.KeyDown(*f.engine, "Right");
  input.KeyDown(*f.engine, "Return");
  Load(ButtonJson("Run", kLeftUi, 10, R"(, "keys": ["Right"])"));
  input.Refresh(*f.engine);
  EXPECT_TRUE(ButtonOf("Run").pressed());
  input.KeyUp(*f.engine, "Return");  // its button went with the old scene: nothing to let go
  input.KeyUp(*f.engine, "Right");
  EXPECT_EQ(calls, (std::vector<std::string>{"press 1", "press 10", "release 11", "click 12"}));
}

/// Run left and run right as one group, with the keys and pad buttons of each
/// way, a jump beside them that is in no group, and a kick that acts only as it
/// goes down (a tap control).
std::string RunGroupScene(const char* hitMargin = "[0, 0]") {
  const char* kRunLeftUi = R"({"anchor": [0, 0], "pivot": [0, 0], "offset": [40, 40], "size": [200, 200]})";
  const char* kRunRightUi = R"({"anchor": [0, 0], "pivot": [0, 0], "offset": [280, 40], "size": [200, 200]})";
  const std::string group = std::string(R"(, "group": "run", "hitMargin": )") + hitMargin;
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
  Engine* e = nullptr;
  auto key = [&](const char* k) { return [&, k](bool down) { down ? input.KeyDown(*e, k) : input.KeyUp(*e, k); }; };
  auto pad = [&](const char* b) { return [&, b](bool down) { input.GamepadButton(*e, 1, b, down); }; };
  auto stick = [&](float x) { return [&, x](bool down) { input.GamepadStickX(*e, 4, down ? x : 0.0f); }; };
  auto finger = [&](const char* button, std::int64_t id) {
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
        p.left(false);
        EXPECT_TRUE(ButtonOf("RunRight").pressed()) << what << ": the older one, still held, runs again";
        p.right(false);
      }
      EXPECT_TRUE(ButtonOf("Jump").pressed()) << what;
      input.KeyUp(*e, "Space");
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
        if (sl.path[i].second > 1.0f || sl.path[i].second < 0.0f) {
          EXPECT_TRUE(ButtonOf(sl.path[0].first).pressed()) << what << ": in the gap the thumb keeps its run";
        }
      }
      for (const char* b : {"RunLeft", "RunRight", "Kick"})
        EXPECT_EQ(ButtonOf(b).pressed(), sl.heldAtEnd && std::string(b) == sl.heldAtEnd) << what << ": " << b;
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
  input.PointerMove(*f.engine, {0, 1}, 259.5f / screen.canvasWidth, 1 - 100 / screen.canvasHeight);
  input.PointerMove(*f.engine, {0, 1}, 260.5f / screen.canvasWidth, 1 - 100 / screen.canvasHeight);
  EXPECT_TRUE(ButtonOf("RunRight").pressed());
  EXPECT_FALSE(ButtonOf("RunLeft").pressed());

  f.dir.Write("scenes/Bad.json", R"({"objects": [{"name": "B", "ui": {}, "button": {"hitMargin": [-1, 0]}}]})");
  EXPECT_FALSE(f.engine->LoadSceneNow("Bad"));
  EXPECT_NE(f.engine->log().lines().back().find("\"button.hitMargin\""), std::string::npos)
      << f.engine->log().lines().back();
}

}  // namespace
}  // namespace kick
