// Keyboard and gamepad focus: where it starts, how keys, the d-pad and the
// stick move it, what presses, and how a covering panel owns it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

// Drives keyboard, gamepad and pointer input through a small screen of buttons and checks where
// the focus lands and what gets pressed. Screen builds the scene as JSON whose buttons and slider
// call FocusJournal by name, and FocusWorld loads it and feeds Input. Tests then compare the
// focused object's name and the journal's lines with what they expect. The journal is static, so
// it is shared by all tests in the program, and each new FocusWorld empties it first.
class FocusJournal : public Component {
 public:
  KICK_COMPONENT(FocusJournal);
  static inline std::vector<std::string> lines;
  void Clicked(int n) { lines.push_back("click " + std::to_string(n)); }
  // The cast cuts off the fraction, so half is added first: a slider value that lands just under
  // 0.3 is still written as "volume 30" and not 29.
  void Volume(float v) { lines.push_back("volume " + std::to_string(static_cast<int>(v * 100 + 0.5f))); }
};

// The number n is what Clicked receives, so "click 3" in the journal means button C. The text in
// extra is pasted into the button object right after its onClick list, so it has to begin with a
// comma.
std::string Btn(const std::string& name, int x, int y, int n, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "ui": {"offset": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(], "size": [200, 100]}, "image": {}, "button": {"onClick": [{"object": "Journal", "component": "FocusJournal", "method": "Clicked", "arg": )" +
         std::to_string(n) + "}]" + extra + "}}";
}

// A screen of two rows, Escape on Back, and a panel that covers all of it.
//     A (-400, 300)        B (400, 300)
//     C (-400, 0) first    D (400, 0)          F (400, -300): no focus
//     Back (-700, -400)                        Go (700, -400): Up goes to A
std::string Screen() {
  // Offsets grow upwards, so A at 300 lies above C at 0. The panel starts inactive, which leaves
  // the buttons beneath it in play until a test opens it.
  return R"({"objects": [
    {"name": "Journal", "components": [{"class": "FocusJournal"}]},
    )" + Btn("A", -400, 300, 1) + ",\n" + Btn("B", 400, 300, 2) + ",\n" +
         Btn("C", -400, 0, 3, R"(, "focusFirst": true)") + ",\n" + Btn("D", 400, 0, 4) + ",\n" +
         Btn("F", 400, -300, 6, R"(, "focusable": false, "keys": ["Left"])") + ",\n" +
         Btn("Back", -700, -400, 7, R"(, "keys": ["Escape"], "gamepad": ["b"])") + ",\n" +
         Btn("Go", 700, -400, 8, R"(, "focusUp": "A")") + R"(,
    {"name": "Panel", "active": false, "ui": {"stretch": true}, "image": {"color": [0, 0, 0, 255]}, "children": [
      {"name": "Vol", "ui": {"offset": [0, 100], "size": [600, 40]},
       "slider": {"value": 0.5, "onValueChanged": [{"object": "Journal", "component": "FocusJournal", "method": "Volume"}]}},
      )" + Btn("Shut", -200, -150, 9) + ",\n" + Btn("Keep", 200, -150, 10, R"(, "focusFirst": true)") + R"(
    ]}
  ]})";
}

struct FocusWorld {
  test::SceneFixture f;
  Input input;
  FocusWorld() {
    FocusJournal::lines.clear();
    // Registration has to come before the load, because the scene names the class and its two
    // methods as strings.
    f.engine->registry().Register<FocusJournal>().Handler("Clicked", &FocusJournal::Clicked).Handler("Volume", &FocusJournal::Volume);
    f.Load("Screen", Screen());
    // The function Screen above hides the other Screen in plain use, but a name in front of :: is
    // looked up without regard to functions, so this still compiles.
    input.SetScreen(Screen::ForPixels(1920, 1080));
  }
  std::string Focused() {
    const GameObject* o = f.engine->focus().Current(*f.engine, input.screen());
    return o ? o->name() : "none";
  }
  // A full press and release, which is what a click needs. Tests that look at a held key, or hold
  // Shift, call KeyDown and KeyUp themselves.
  void Key(const char* k) {
    input.KeyDown(*f.engine, k);
    input.KeyUp(*f.engine, k);
  }
  void Pad(const char* b) {
    input.GamepadButton(*f.engine, 0, b, true);
    input.GamepadButton(*f.engine, 0, b, false);
  }
  Engine& e() { return *f.engine; }
};

TEST(Focus, StartsOnTheMainActionAndMovesByKeysPadAndStickToTheNearestOrTheNamedNeighbour) {
  FocusWorld w;
  EXPECT_EQ(w.Focused(), "C");
  struct Step {
    const char* how;  // "key X", "pad X", "stick X Y"
    const char* to;
  };
  // Each row starts from where the row before left the focus, so the order matters. Stick y grows
  // downwards, opposite to the layout: "stick 0 1" goes from A down to C. A push moves the focus
  // once, and easing from 0.9 to 0.4 or back to the centre leaves it on D.
  const Step steps[] = {
      {"key Up", "A"},      {"key Up", "A"},          // nothing further up: it stays
      {"key Right", "B"},   {"key Down", "D"},        {"key Down", "Go"},   // F takes no focus
      {"pad dpleft", "Back"},                         // the button in line, not C above it (F has Left)
      {"key Right", "Go"},  {"key Up", "A"},          // Go names A as its neighbour up
      {"pad dpdown", "C"},  {"pad dpright", "D"},     {"pad dpup", "B"},    {"pad dpleft", "A"},
      {"stick 0 1", "C"},   {"stick 0 0", "C"},       {"stick 0.9 0", "D"}, {"stick 0.4 0", "D"},
      {"stick 0 0", "D"},   {"stick 0 -1", "B"},      {"stick 0 0", "B"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.how);
    const std::string how = s.how;
    // Both prefixes, "key " and "pad ", are four characters long, so substr(4) leaves the bare key
    // or button name.
    if (how.rfind("key ", 0) == 0) w.Key(how.substr(4).c_str());
    else if (how.rfind("pad ", 0) == 0) w.Pad(how.substr(4).c_str());
    else {
      float x = 0, y = 0;
      ASSERT_EQ(std::sscanf(how.c_str(), "stick %f %f", &x, &y), 2);
      w.input.GamepadStickX(w.e(), 0, x);
      w.input.GamepadStickY(w.e(), 0, y);
    }
    EXPECT_EQ(w.Focused(), s.to);
  }
  EXPECT_TRUE(FocusJournal::lines.empty()) << "moving the focus presses nothing";
}

TEST(Focus, TabGoesInReadingOrderRoundAndShiftTabBack) {
  FocusWorld w;
  std::vector<std::string> seen;
  // Six buttons take focus, in the order A, B, C, D, Back, Go. Starting on C, the sixth press
  // comes round to C again and the seventh repeats the first, D.
  for (int i = 0; i < 7; ++i) {
    w.Key("Tab");
    seen.push_back(w.Focused());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"D", "Back", "Go", "A", "B", "C", "D"}));
  // Shift stays down over both Tab presses, taking the focus from D to C to B, and is released
  // before the last one goes forward to C.
  w.input.KeyDown(w.e(), "Left Shift");
  w.Key("Tab");
  EXPECT_EQ(w.Focused(), "C");
  w.Key("Tab");
  EXPECT_EQ(w.Focused(), "B");
  w.input.KeyUp(w.e(), "Left Shift");
  w.Key("Tab");
  EXPECT_EQ(w.Focused(), "C");
}

TEST(Focus, ReturnSpaceAndPadAPressTheFocusedButton_KeysAButtonListsStayItsOwn) {
  FocusWorld w;
  w.input.KeyDown(w.e(), "Return");
  EXPECT_TRUE(w.e().Find("C")->GetComponent<Button>()->pressed()) << "held like a finger";
  EXPECT_TRUE(FocusJournal::lines.empty()) << "the click comes when the key goes up";
  w.input.KeyUp(w.e(), "Return");
  // Return has clicked C. Right then leads to D for Space, and Up leads to B for pad A, hence
  // clicks 3, 4 and 2.
  w.Key("Right");
  w.Key("Space");
  w.Key("Up");
  w.Pad("a");
  EXPECT_EQ(FocusJournal::lines, (std::vector<std::string>{"click 3", "click 4", "click 2"}));
  FocusJournal::lines.clear();
  // Escape and pad B are Back's, wherever the focus is; F's Left stays F's.
  w.Key("Escape");
  w.Pad("b");
  // From B, Left would lead to A if no button listed that key.
  w.Key("Left");
  EXPECT_EQ(FocusJournal::lines, (std::vector<std::string>{"click 7", "click 7", "click 6"}));
  EXPECT_EQ(w.Focused(), "B") << "a key that some button lists never moves the focus";
}

TEST(Focus, APanelOwnsTheFocusWhileOpen_ClosingItGivesItBack) {
  FocusWorld w;
  w.Key("Right");
  ASSERT_EQ(w.Focused(), "D");
  w.e().Find("Panel")->SetActive(true);
  EXPECT_EQ(w.Focused(), "Keep") << "the panel's main action, never what lies beneath";
  w.Key("Left");
  EXPECT_EQ(w.Focused(), "Shut");
  w.Key("Up");
  EXPECT_EQ(w.Focused(), "Vol");
  // F's key is covered now, so Left goes to the slider instead of to F.
  w.Key("Left");
  w.Key("Left");
  w.Pad("dpright");
  w.input.GamepadStickX(w.e(), 0, 1);
  w.input.GamepadStickX(w.e(), 0, 0);
  // The slider starts at 0.5 and each press steps it by 0.1: two Lefts reach 0.3, then the d-pad
  // and one stick push bring it back to 0.5.
  EXPECT_EQ(FocusJournal::lines, (std::vector<std::string>{"volume 40", "volume 30", "volume 40", "volume 50"}));
  EXPECT_EQ(w.Focused(), "Vol") << "Left and Right step a focused slider instead of leaving it";
  w.Key("Return");
  EXPECT_EQ(FocusJournal::lines.size(), 4u) << "a slider has nothing to press";
  // Five presses take the slider from 0.5 to 1, and the other three must leave it there.
  for (int i = 0; i < 8; ++i) w.Key("Right");
  EXPECT_FLOAT_EQ(w.e().Find("Vol")->GetComponent<Slider>()->value(), 1.0f) << "and stops at its end";
  w.e().Find("Panel")->SetActive(false);
  EXPECT_EQ(w.Focused(), "D") << "back where it was before the panel";
}

TEST(Focus, NothingToFocusMeansNoFocus_AndATapHidesItUntilTheNextKey) {
  FocusWorld w;
  // F stays active here, but it takes no focus, so there is still nowhere for the focus to go.
  for (const char* n : {"A", "B", "C", "D", "Back", "Go"}) w.e().Find(n)->SetActive(false);
  EXPECT_EQ(w.Focused(), "none");
  w.Key("Return");
  w.Key("Down");
  EXPECT_TRUE(FocusJournal::lines.empty());
  for (const char* n : {"A", "B", "C", "D", "Back", "Go"}) w.e().Find(n)->SetActive(true);
  EXPECT_EQ(w.Focused(), "C");
  EXPECT_TRUE(w.e().focus().shown());
  w.input.PointerDown(w.e(), {kMouseDevice, 0}, 0.99f, 0.99f);
  w.input.PointerUp(w.e(), {kMouseDevice, 0}, 0.99f, 0.99f);
  EXPECT_FALSE(w.e().focus().shown());
  w.Key("Down");
  EXPECT_TRUE(w.e().focus().shown());
  EXPECT_EQ(w.Focused(), "C") << "the first key after a tap only shows where the focus is";
  // Back is 300 to the side of C and Go is 1100, so Down picks Back from the bottom row.
  w.Key("Down");
  EXPECT_EQ(w.Focused(), "Back");
}

}  // namespace
}  // namespace kick
