// The main menu: its loading screen (panels, counter, spinning image) and its
// settings panel, whose back button reloads the whole menu under the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shell/menu.h"
#include "tests/shell/shell_fixture.h"

namespace kick::test {
namespace {

// The menu opens with LoadSceneNow, so frame 1 is its first frame: both routines
// start there, and every wait counts from frame 1's time.

struct MenuSetup {
  int counterStart = 0;
  float imageZ = 0;
  float imageRotation = 10;
  /// More objects after the loading screen's, each with a leading comma.
  std::string extra = "";
};

std::string MenuScene(const MenuSetup& s) {
  return R"({"objects": [
    {"name": "Loader", "components": [{"class": "Menu", "fields": {
      "panelLoading": "PanelLoading", "panelTransit": "PanelTransit", "img_loading": "Spinner",
      "txt_loading": "Counter", "txt_loading_number": )" +
         std::to_string(s.counterStart) + R"(}}]},
    {"name": "PanelLoading", "ui": {"size": [400, 400]}, "image": {}, "children": [
      {"name": "Spinner", "position": [0, 0, )" +
         std::to_string(s.imageZ) + R"(], "rotation": )" + std::to_string(s.imageRotation) +
         R"(, "ui": {"size": [50, 50]}, "image": {}},
      {"name": "Counter", "ui": {"size": [100, 50]}, "text": {"text": "stale"}}]},
    {"name": "PanelTransit", "active": false, "ui": {"size": [400, 400]}, "image": {}})" +
         s.extra + "]}";
}

Menu& MenuOf(const ShellWorld& w) { return *w.Obj("Loader").GetComponent<Menu>(); }

TEST(LoadingScreen, ThePanelsChangeAtThreeFourAndAHalfAndSixSeconds) {
  ShellWorld w;
  w.Write("Menu", MenuScene({}));
  w.Open("Menu");
  // Waits of 3.0, 1.5 and 1.5 s, each counted from the frame the one before ended.
  const long transitOn = 1 + WaitFrames(3.0), loadingOff = transitOn + WaitFrames(1.5),
             transitOff = loadingOff + WaitFrames(1.5);
  ASSERT_EQ(transitOff, 361);
  for (long f = 1; f <= transitOff + 60; ++f) {
    w.engine().Frame(kFrame);
    ASSERT_EQ(w.frame(), f);
    const bool loading = f < loadingOff, transit = f >= transitOn && f < transitOff;
    ASSERT_EQ(w.Active("PanelLoading"), loading) << "frame " << f;
    ASSERT_EQ(w.Active("PanelTransit"), transit) << "frame " << f;
  }
}

struct CountCase {
  int start;
  float dt;
  /// Frames one 0.025 s wait takes at that frame time: never less than one.
  int framesPerStep;
};

TEST(LoadingScreen, TheCounterGainsOneAWaitUpToAHundredAndTheLabelFollowsEveryFrame) {
  const CountCase cases[] = {
      {0, 1.0f / 60, 2}, {0, 1.0f / 40, 1}, {0, 1.0f / 20, 1}, {-5, 1.0f / 60, 2},
      {99, 1.0f / 60, 2}, {100, 1.0f / 60, 2}, {150, 1.0f / 60, 2},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + ", dt " + std::to_string(c.dt));
    ShellWorld w;
    w.Write("Menu", MenuScene({.counterStart = c.start}));
    w.Open("Menu");
    const Menu& menu = MenuOf(w);
    // The first wait begins on frame 1; each step then waits from the frame the last ended.
    auto expected = [&](long f) { return c.start >= 100 ? c.start : std::min<long>(c.start + (f - 1) / c.framesPerStep, 100); };
    const long frames = 1 + (100 - std::min(c.start, 100)) * c.framesPerStep + 50;
    for (long f = 1; f <= frames; ++f) {
      const int before = menu.txt_loading_number;
      w.engine().Frame(c.dt);
      ASSERT_EQ(menu.txt_loading_number, expected(f)) << "frame " << f;
      // The frame hooks write the label before the routines count on.
      ASSERT_EQ(w.Label("Counter"), std::to_string(before)) << "frame " << f;
    }
    EXPECT_EQ(menu.txt_loading_number, c.start >= 100 ? c.start : 100);
  }
}

TEST(LoadingScreen, BelowTheScreenPlaneTheCounterStandsWhileTheImageTurns) {
  for (const int start : {0, 37}) {
    SCOPED_TRACE(start);
    ShellWorld w;
    w.Write("Menu", MenuScene({.counterStart = start, .imageZ = -1, .imageRotation = 10}));
    w.Open("Menu");
    RunFrames(w.engine(), 120);
    EXPECT_EQ(MenuOf(w).txt_loading_number, start);
    EXPECT_EQ(w.Label("Counter"), std::to_string(start));
    // 90 degrees a second, from the scene's rotation.
    EXPECT_NEAR(w.Obj("Spinner").rotation(), 10 + 90 * 2.0f, 1e-2f);
  }
}

TEST(LoadingScreen, AfterThePanelsAreGoneTheLabelIsRewrittenAndTheImageTurnsOnAndTimeScaleZeroHoldsAll) {
  ShellWorld w;
  w.Write("Menu", MenuScene({.imageRotation = 0}));
  w.Open("Menu");
  // Half-way into the count, stopped.
  RunFrames(w.engine(), 101);
  ASSERT_EQ(MenuOf(w).txt_loading_number, 50);
  w.engine().time().SetTimeScale(0);
  const float turned = w.Obj("Spinner").rotation();
  RunFrames(w.engine(), 600);
  EXPECT_EQ(MenuOf(w).txt_loading_number, 50);
  EXPECT_FLOAT_EQ(w.Obj("Spinner").rotation(), turned);
  EXPECT_TRUE(w.Active("PanelLoading"));
  EXPECT_FALSE(w.Active("PanelTransit"));
  w.Obj("Counter").GetComponent<Text>()->SetText("stale");
  w.engine().Frame(kFrame);
  EXPECT_EQ(w.Label("Counter"), "50") << "written while halted too";

  w.engine().time().SetTimeScale(1);
  RunSeconds(w.engine(), 6);
  ASSERT_FALSE(w.Active("PanelLoading"));
  ASSERT_FALSE(w.Active("PanelTransit"));
  const float before = w.Obj("Spinner").rotation();
  w.Obj("Counter").GetComponent<Text>()->SetText("stale");
  RunFrames(w.engine(), 30);
  EXPECT_EQ(w.Label("Counter"), "100");
  EXPECT_NEAR(w.Obj("Spinner").rotation() - before, 45.0f, 1e-2f);
}

TEST(MenuSettings, OpensAfterTheDelayAndClosingReloadsTheMenuUnderTheSameMusic) {
  ShellWorld w;
  w.Asset("sounds/menu.wav");
  w.Write("Menu", MenuScene({.counterStart = 3, .extra = R"(,
    {"name": "MenuNav", "components": [{"class": "ChangeSceneMenu", "fields": {"delay": 0.5, "panelSettings": "PanelSettings"}}]},
    {"name": "PanelSettings", "active": false},
    {"name": "MenuMusic", "tag": "Music", "sound": {"clip": "sounds/menu.wav", "loop": true, "music": true},
     "components": [{"class": "DontDestroy"}]})"}));
  w.Open("Menu");
  RunSeconds(w.engine(), 7);
  ASSERT_TRUE(w.audio->Playing("sounds/menu.wav"));
  ASSERT_EQ(MenuOf(w).txt_loading_number, 100);
  const Ref<GameObject> music = w.Obj("MenuMusic").ref();

  w.Press("MenuNav", "ChangeSceneMenu", "ButtonSettings");
  const long opened = w.frame();
  EXPECT_EQ(w.engine().log().lines().back(), "Settings");
  EXPECT_EQ(w.FrameWhen([&] { return w.Active("PanelSettings"); }, 1), opened + WaitFrames(0.5));
  RunSeconds(w.engine(), 1);
  EXPECT_EQ(w.engine().pendingScene(), "") << "opening the panel loads nothing";
  const Ref<GameObject> oldPanel = w.Obj("PanelSettings").ref();
  const Ref<GameObject> oldNav = w.Obj("MenuNav").ref();

  w.Press("MenuNav", "ChangeSceneMenu", "ButtonSettingsBack");
  const long closed = w.frame();
  EXPECT_EQ(w.engine().log().lines().back(), "Menu");
  RunFrames(w.engine(), WaitFrames(0.5));
  EXPECT_EQ(w.engine().pendingScene(), "Menu");
  EXPECT_FALSE(oldPanel->activeSelf()) << "the panel is shut in the step that asks for the reload";
  const long reloaded = w.Go("Menu");
  EXPECT_EQ(reloaded, closed + WaitFrames(0.5) + 1);
  EXPECT_FALSE(oldNav);

  // A fresh menu, the second entry of the run: uncovered in its first frame,
  // with neither routine started, so the counter keeps its scene value.
  EXPECT_FALSE(w.Active("PanelLoading"));
  EXPECT_FALSE(w.Active("PanelTransit"));
  EXPECT_FALSE(w.Active("PanelSettings"));
  EXPECT_EQ(MenuOf(w).txt_loading_number, 3);
  EXPECT_EQ(w.Label("Counter"), "3");
  EXPECT_EQ(w.FrameWhen([&] { return w.Active("PanelTransit") || w.Active("PanelLoading"); }, 4), -1)
      << "no panel covers the menu again";
  EXPECT_EQ(MenuOf(w).txt_loading_number, 3);

  // The music kept playing through the reload: one keeper, the same one, one start.
  RunSeconds(w.engine(), 5);
  EXPECT_EQ(w.Count("Music"), 1u);
  EXPECT_TRUE(music);
  EXPECT_EQ(w.engine().FindWithTag("Music"), music.get());
  EXPECT_TRUE(w.audio->Playing("sounds/menu.wav"));
  EXPECT_EQ(w.audio->Starts("sounds/menu.wav"), 1);
  EXPECT_EQ(music->GetComponent<SoundSource>()->playCount(), 1);
}

}  // namespace
}  // namespace kick::test
