// The navigation buttons: which scene each one loads, what it logs, and on which
// frame the load takes effect; the menu's settings panel; quitting; the match's
// settings panel.
#include <gtest/gtest.h>

#include <string>

#include "shell/change_scene.h"
#include "tests/shell/shell_fixture.h"

namespace kick::test {
namespace {

// Frames are 1/60 s. A press arrives between frames; its routine's wait begins
// in the frame that ran last (P). The wait ends on frame P + WaitFrames(delay)
// (P + 1 for a delay of 0), where the routine asks for the load, and the load
// takes effect on the frame after.

struct NavCase {
  const char* cls;
  const char* method;
  const char* target;
  // In each row of the table this equals the target, but it is a field of its own so that the
  // logged text and the loaded scene are checked separately.
  const char* line;
};

// The class is part of each row because method names repeat: ButtonBack leads to Menu from three
// of the classes and to Team Selection from ChangeSceneSkinSelection. ButtonSettingsBack loads
// Menu although it belongs to the menu's own class.
const NavCase kNavigation[] = {
    {"ChangeSceneMenu", "ButtonPlay", "Team Selection", "Team Selection"},
    {"ChangeSceneMenu", "ButtonTutorial", "Tutorial", "Tutorial"},
    {"ChangeSceneMenu", "ButtonCredits", "Credits", "Credits"},
    {"ChangeSceneMenu", "ButtonSettingsBack", "Menu", "Menu"},
    {"ChangeSceneTeamSelection", "ButtonBack", "Menu", "Menu"},
    {"ChangeSceneTeamSelection", "ButtonNext", "Skin Selection", "Skin Selection"},
    {"ChangeSceneSkinSelection", "ButtonBack", "Team Selection", "Team Selection"},
    {"ChangeSceneSkinSelection", "ButtonPlay", "Game", "Game"},
    {"ChangeSceneEndGame", "ButtonMenu", "Menu", "Menu"},
    {"ChangeSceneEndGame", "ButtonRematch", "Game", "Game"},
    {"ChangeSceneEndGame", "ButtonTeamSelection", "Team Selection", "Team Selection"},
    {"ChangeSceneTutorial", "ButtonBack", "Menu", "Menu"},
    {"ChangeSceneCredits", "ButtonBack", "Menu", "Menu"},
};

// WriteScreens writes one file for each name here, so a new target in kNavigation needs its scene
// added to this list too.
const char* const kScenes[] = {"Menu", "Team Selection", "Skin Selection", "Game", "EndGame", "Tutorial", "Credits"};

// Tries each navigation class in turn and returns a reference to the live field, so that a test
// can change the delay on a running component. The last cast is to a reference: a component of a
// class not listed here throws std::bad_cast instead of giving a null pointer.
float& DelayOf(Component& c) {
  if (auto* x = dynamic_cast<ChangeSceneMenu*>(&c)) return x->delay;
  if (auto* x = dynamic_cast<ChangeSceneTeamSelection*>(&c)) return x->delay;
  if (auto* x = dynamic_cast<ChangeSceneSkinSelection*>(&c)) return x->delay;
  if (auto* x = dynamic_cast<ChangeSceneEndGame*>(&c)) return x->delay;
  if (auto* x = dynamic_cast<ChangeSceneTutorial*>(&c)) return x->delay;
  return dynamic_cast<ChangeSceneCredits&>(c).delay;
}

// Builds a scene with one object, Nav, carrying the given class. The extra text lands inside the
// objects array right after Nav, so when it isn't empty it has to begin with a comma to keep the
// JSON valid.
std::string NavScene(const std::string& cls, float delay, const std::string& extra = "") {
  return R"({"objects": [{"name": "Nav", "components": [{"class": ")" + cls + R"(", "fields": {"delay": )" +
         std::to_string(delay) + "}}]}" + extra + "]}";
}

/// Every screen the buttons lead to, each with an object that tells it apart.
void WriteScreens(const ShellWorld& w) {
  for (const char* s : kScenes) w.Write(s, R"({"objects": [{"name": "Arrived"}]})");
}

TEST(Navigation, EveryButtonLogsItsTargetAtThePressAndLoadsItAfterTheDelay) {
  for (const NavCase& c : kNavigation) {
    // With a delay of 0 the ask is due on frame P + 1, so the loop below runs no frames and the
    // single Frame after it must already show the request. The half second delay exercises the
    // loop.
    for (const float delay : {0.0f, 0.5f}) {
      SCOPED_TRACE(std::string(c.cls) + "." + c.method + " with delay " + std::to_string(delay));
      ShellWorld w;
      WriteScreens(w);
      // Source is not among kScenes, so the active scene's name differs from every target before
      // the load, even for the buttons that lead to Menu.
      w.Write("Source", NavScene(c.cls, delay));
      w.Open("Source");
      RunFrames(w.engine(), 3);
      // Counted after the scene has loaded and run, so that lines from loading don't mix with the
      // one the press adds.
      const std::size_t linesBefore = w.engine().log().lines().size();
      // A plain reference, valid only while Source is loaded; it must not be used after the frame
      // that switches scenes. The Ref below can still be tested then, and turns false once its
      // object is gone.
      Component& nav = *w.Obj("Nav").FindComponent(c.cls);
      const Ref<GameObject> navObject = w.Obj("Nav").ref();

      w.Press("Nav", c.cls, c.method);
      const long pressed = w.frame();
      ASSERT_EQ(w.engine().log().lines().size(), linesBefore + 1);
      EXPECT_EQ(w.engine().log().lines().back(), c.line);
      EXPECT_EQ(w.engine().pendingScene(), "") << "nothing is loaded at the press";
      EXPECT_EQ(nav.routineCount(), 1u);
      // The delay was read at the press.
      DelayOf(nav) = 100;

      const long asks = pressed + WaitFrames(delay);
      // Stops one frame short of the ask, checking after each step that no load was requested
      // early. The next Frame call is then exactly the frame numbered asks.
      while (w.frame() < asks - 1) {
        w.engine().Frame(kFrame);
        ASSERT_EQ(w.engine().pendingScene(), "") << "frame " << w.frame();
      }
      w.engine().Frame(kFrame);
      EXPECT_EQ(w.engine().pendingScene(), c.target) << "asked for on frame " << asks;
      // The request and the switch are separate: on the asking frame the target is only pending,
      // and the old scene with its objects must still be there.
      EXPECT_EQ(w.engine().activeScene(), "Source");
      EXPECT_TRUE(navObject);
      w.engine().Frame(kFrame);
      EXPECT_EQ(w.engine().activeScene(), c.target);
      EXPECT_FALSE(navObject) << "the old scene is gone";
      EXPECT_TRUE(w.Exists("Arrived"));
      EXPECT_EQ(w.engine().log().lines().size(), linesBefore + 1) << "one line a press";
    }
  }
}

TEST(Navigation, TwoPressesWithinTheDelayLogTwiceAndTheFirstLoadEndsTheSecondRoutine) {
  ShellWorld w;
  WriteScreens(w);
  // Has to come after WriteScreens, which wrote a plain Team Selection that this replaces with one
  // holding the buttons.
  w.Write("Team Selection", NavScene("ChangeSceneTeamSelection", 0.5f));
  w.Open("Team Selection");
  RunFrames(w.engine(), 2);
  auto& nav = *w.Obj("Nav").GetComponent<ChangeSceneTeamSelection>();

  w.Press("Nav", "ChangeSceneTeamSelection", "ButtonBack");
  const long back = w.frame();
  // Ten frames are a sixth of a second, well inside the half second delay, so the first routine is
  // still waiting when the second starts.
  RunFrames(w.engine(), 10);
  w.Press("Nav", "ChangeSceneTeamSelection", "ButtonNext");
  const auto& lines = w.engine().log().lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Menu");
  EXPECT_EQ(lines.back(), "Skin Selection");
  EXPECT_EQ(nav.routineCount(), 2u);

  // The delay counts from the first press, and the extra frame is the one between the ask and the
  // switch. The second press must not push this back.
  EXPECT_EQ(w.FrameWhen([&] { return w.engine().activeScene() == "Menu"; }, 2), back + WaitFrames(0.5) + 1);
  // The second routine was still waiting and went with its scene.
  RunSeconds(w.engine(), 2);
  // Had the second routine survived, it would have asked for Skin Selection nine frames after the
  // switch to Menu, well within these two seconds.
  EXPECT_EQ(w.engine().activeScene(), "Menu");
  EXPECT_EQ(w.engine().pendingScene(), "");
}

TEST(Navigation, QuitAsksForTheEndAtOnceAndLogsAfterwards) {
  ShellWorld w;
  WriteScreens(w);
  w.Write("Menu", NavScene("ChangeSceneMenu", 0.5f));
  w.Open("Menu");
  RunFrames(w.engine(), 2);
  bool quitWhenLogged = false;
  // Samples the quit flag at the moment the line is written. Looking after the press could not
  // tell the order, because by then both have happened.
  w.engine().log().AddListener([&](std::string_view line) {
    if (line == "Close game") quitWhenLogged = w.engine().quitRequested();
  });
  ASSERT_FALSE(w.engine().quitRequested());

  w.Press("Nav", "ChangeSceneMenu", "ButtonQuit");
  EXPECT_TRUE(w.engine().quitRequested());
  EXPECT_EQ(w.engine().log().lines().back(), "Close game");
  EXPECT_TRUE(quitWhenLogged) << "the line follows the request";
  // Quitting waits for nothing, so unlike the navigation buttons it leaves no routine behind, and
  // the second run below must bring neither a load nor another last line.
  EXPECT_EQ(w.Obj("Nav").GetComponent<ChangeSceneMenu>()->routineCount(), 0u);
  RunSeconds(w.engine(), 1);
  EXPECT_EQ(w.engine().pendingScene(), "");
  EXPECT_EQ(w.engine().log().lines().back(), "Close game");
}

TEST(MatchSettings, OpeningHaltsTheMatchAndClosingLeavesItHalted) {
  ShellWorld w;
  w.Write("Game", R"({"objects": [
    {"name": "Settings", "components": [{"class": "ChangeSceneGame", "fields": {"panelSettings": "PanelSettingsGame"}}]},
    {"name": "PanelSettingsGame", "active": false}]})");
  w.Open("Game");
  RunFrames(w.engine(), 5);
  const std::size_t lines = w.engine().log().lines().size();

  w.Press("Settings", "ChangeSceneGame", "SettingsGame");
  EXPECT_TRUE(w.Active("PanelSettingsGame"));
  EXPECT_EQ(w.engine().time().timeScale(), 0);
  // Frames keep running while the match is halted, but at a time scale of 0 they add nothing to
  // now(). That is why the comparisons after 60 frames can ask for exact equality.
  const double halted = w.engine().time().now();
  RunFrames(w.engine(), 60);
  EXPECT_EQ(w.engine().time().now(), halted);

  w.Press("Settings", "ChangeSceneGame", "SettingsGameBack");
  EXPECT_FALSE(w.Active("PanelSettingsGame"));
  EXPECT_EQ(w.engine().time().timeScale(), 0) << "closing does not resume the match";
  RunFrames(w.engine(), 60);
  // Compared with the value taken while the panel was open, so this would also catch time that
  // slipped by during the closing press.
  EXPECT_EQ(w.engine().time().now(), halted);
  EXPECT_EQ(w.engine().log().lines().size(), lines) << "neither writes a line";
}

}  // namespace
}  // namespace kick::test
