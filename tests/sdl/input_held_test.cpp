// Controls that go away and come back while a key, pad, stick, finger or mouse
// holds them, and keys held across a scene change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sdl/input_fixture.h"

namespace kick::test {
namespace {

/// A source held down and let go again, as a test's table names it.
struct HeldSource {
  const char* what;
  // Keys, pad buttons and the stick ignore the point; the finger and the mouse need it to land on
  // the button.
  void (*down)(Input&, Engine&, std::pair<float, float> at);
  void (*up)(Input&, Engine&, std::pair<float, float> at);
};

// Each pair of functions must use the same device and id going down and up, or the hold would
// outlast its round and leak into the next one. The stick row works through the button's dpright
// entry.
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

// The cover works the other way round from the rest: the button goes away when the panel becomes
// active, so its row passes away and not its opposite.
const Absence kAbsences[] = {
    {"hidden", [](Engine& e, bool away) { e.Find("Run")->SetActive(!away); }},
    {"parent hidden", [](Engine& e, bool away) { e.Find("Holder")->SetActive(!away); }},
    {"button switched off", [](Engine& e, bool away) { e.Find("Run")->GetComponent<Button>()->SetEnabled(!away); }},
    {"not interactable", [](Engine& e, bool away) { e.Find("Run")->GetComponent<Button>()->interactable = !away; }},
    {"covered by a panel", [](Engine& e, bool away) { e.Find("Cover")->SetActive(away); }},
};

std::string AbsenceScene() {
  // Cover is listed after Holder, so it lies over the button, and stretching makes it fill the
  // screen. It starts inactive to leave Run in reach.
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
      // Refresh is called after each change and once more with nothing changed. The repeats must
      // add no entries, which the exact journal below would show.
      input.Refresh(e);
      EXPECT_FALSE(ButtonOf("Run").pressed()) << what << ": away, it lets go";
      input.Refresh(e);
      gone.set(e, false);
      input.Refresh(e);
      EXPECT_TRUE(ButtonOf("Run").pressed()) << what << ": back under the held source";
      input.Refresh(e);
      src.up(input, e, At("Run"));
      // Going away gives release 11 with no click, coming back gives a second press 10, and the
      // real lift at the end gives release 11 and click 12.
      EXPECT_EQ(calls, (std::vector<std::string>{"press 10", "release 11", "press 10", "release 11", "click 12"}))
          << what;

      // Let go while it was away: it comes back released.
      calls.clear();
      src.down(input, e, At("Run"));
      gone.set(e, true);
      input.Refresh(e);
      // The button was already released when it went away, so this lift writes nothing. It must
      // still be noted, or the Refresh after the return would press the button for a source that
      // is no longer down.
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
  // Run has a release handler and so counts as a held control. Tap acts only as it goes down, and
  // pressing it again would repeat its action, so the request must pass it by.
  Load(ButtonJson("Run", kLeftUi, 10, R"(, "keys": ["Right"])") + "," +
       R"({"name": "Tap", "ui": )" + kRightUi + R"(, "image": {},
         "button": {"keys": ["Up"], "onPress": [{"object": "Board", "component": "Probe", "method": "Pressed", "arg": 20}]}})");
  Engine& e = *f.engine;
  input.KeyDown(e, "Right");
  // The key already holds Run, so the finger becomes a second holder. The request must still give
  // one release and one press, not a pair for each holder.
  Down(1, At("Run"));
  input.KeyDown(e, "Up");
  input.Refresh(e);
  calls.clear();
  e.Notify(Engine::Change::PressHeldAgain);
  input.Refresh(e);
  EXPECT_EQ(calls, (std::vector<std::string>{"release 11", "press 10"})) << "one run, held twice, pressed once again";
  input.Refresh(e);
  EXPECT_EQ(calls.size(), 2u) << "only once for each request";
  // One of two holders leaving writes nothing. The finger's lift is the last, so that one brings
  // release 11 and click 12.
  input.KeyUp(e, "Right");
  EXPECT_TRUE(ButtonOf("Run").pressed()) << "the finger still holds it";
  Up(1, At("Run"));
  input.KeyUp(e, "Up");
  EXPECT_EQ(calls, (std::vector<std::string>{"release 11", "press 10", "release 11", "click 12"}));

  // A request while nothing is held is not kept for a later press.
  calls.clear();
  // Had this request been kept, the Refresh after the key press would add another release 11 and
  // press 10.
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
    // Neither source finds a button it can press, but both are remembered as down. The Refresh
    // after the return turns the two into a single press 10.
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
  // Loading takes Play away while Return still holds it, and no release 2 is written. Right
  // pressed nothing in the first scene, yet it stays known as held, so the Refresh below can press
  // Run.
  Load(ButtonJson("Run", kLeftUi, 10, R"(, "keys": ["Right"])"));
  input.Refresh(*f.engine);
  EXPECT_TRUE(ButtonOf("Run").pressed());
  input.KeyUp(*f.engine, "Return");  // its button went with the old scene: nothing to let go
  input.KeyUp(*f.engine, "Right");
  EXPECT_EQ(calls, (std::vector<std::string>{"press 1", "press 10", "release 11", "click 12"}));
}

}  // namespace
}  // namespace kick::test
