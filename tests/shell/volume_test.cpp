// The volume setting: the stored volume shown and applied when the settings
// start, the slider alone changing nothing audible, saving storing and applying,
// and a saved volume coming back after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/register.h"
#include "platform/prefs.h"
#include "shell/sound_manager.h"
#include "tests/shell/shell_fixture.h"

namespace kick::test {
namespace {

constexpr const char* kKey = "GameVolume";

// The slider starts off at a value of its own, so that a test can tell that the
// stored volume was put on it.
constexpr const char* kSettings = R"({"objects": [
  {"name": "Sound", "components": [{"class": "SoundManager", "fields": {"volumeSlider": "VolumeSlider"}}]},
  {"name": "VolumeSlider", "ui": {"size": [300, 30]},
   "slider": {"value": 0.3, "onValueChanged": [{"object": "Sound", "component": "SoundManager", "method": "VolumeSlider"}]}},
  {"name": "SaveButton", "ui": {"size": [100, 50]},
   "button": {"onClick": [{"object": "Sound", "component": "SoundManager", "method": "SaveVolumeButton"}]}}]})";

Slider& SliderOf(const SceneAccess& s) { return *s.Obj("VolumeSlider").GetComponent<Slider>(); }
SoundManager& ManagerOf(const SceneAccess& s) { return *s.Obj("Sound").GetComponent<SoundManager>(); }

struct VolumeWorld : ShellWorld {
  VolumeWorld() {
    Write("Menu", kSettings);
    Write("Other", R"({"objects": []})");
    Open("Menu");
    // Not the value LoadValues is expected to apply, so that applying it shows.
    engine().audio().SetMasterVolume(0.25f);
    engine().Frame(kFrame);
  }
  float master() const { return engine().audio().masterVolume(); }
  PrefStore& prefs() const { return engine().prefs(); }
};

TEST(Volume, AFreshStoreGivesFullVolume) {
  VolumeWorld w;
  EXPECT_FLOAT_EQ(SliderOf(w).value(), 1.0f);
  EXPECT_FLOAT_EQ(w.master(), 1.0f);
  EXPECT_FLOAT_EQ(ManagerOf(w).slidervalues, 1.0f) << "the slider reported the value it was given";
  EXPECT_FALSE(w.prefs().HasKey(kKey)) << "loading writes nothing";
}

TEST(Volume, DraggingWithoutSavingChangesNothingAudibleOrStored) {
  VolumeWorld w;
  SliderOf(w).SetValue(0.4f);
  EXPECT_FLOAT_EQ(ManagerOf(w).slidervalues, 0.4f);
  RunFrames(w.engine(), 10);
  EXPECT_FLOAT_EQ(w.master(), 1.0f);
  EXPECT_FALSE(w.prefs().HasKey(kKey));
  // The next settings screen shows the stored volume again.
  w.Go("Menu");
  EXPECT_FLOAT_EQ(SliderOf(w).value(), 1.0f);
  EXPECT_FLOAT_EQ(w.master(), 1.0f);
}

TEST(Volume, SavingStoresAndAppliesTheSlidersValueAtOnceAndForEveryScene) {
  VolumeWorld w;
  SliderOf(w).SetValue(0.4f);
  w.Click("SaveButton");
  EXPECT_FLOAT_EQ(w.prefs().GetFloat(kKey, -1), 0.4f);
  EXPECT_FLOAT_EQ(w.master(), 0.4f);
  EXPECT_FLOAT_EQ(SliderOf(w).value(), 0.4f);
  w.Go("Other");
  w.Run(1);
  EXPECT_FLOAT_EQ(w.master(), 0.4f);
  w.Go("Menu");
  EXPECT_FLOAT_EQ(SliderOf(w).value(), 0.4f);
  EXPECT_FLOAT_EQ(w.master(), 0.4f);
  // Saving silence is a choice like any other, not a missing value.
  SliderOf(w).SetValue(0);
  w.Click("SaveButton");
  w.Go("Menu");
  EXPECT_FLOAT_EQ(SliderOf(w).value(), 0.0f);
  EXPECT_FLOAT_EQ(w.master(), 0.0f);
}

TEST(Volume, ASavedVolumeComesBackAfterARestartAndAnUnsavedOneDoesNot) {
  ScratchDir assets, home;
  assets.Write("scenes/Menu.json", kSettings);
  EngineConfig config = QuietConfig(assets.path());
  config.prefsFile = home.path() / "prefs.json";
  auto start = [&] {
    auto e = std::make_unique<Engine>(config);
    RegisterGameComponents(e->registry());
    EXPECT_TRUE(e->LoadSceneNow("Menu"));
    e->Frame(kFrame);
    return e;
  };
  auto slider = [](Engine& e) { return e.Find("VolumeSlider")->GetComponent<Slider>(); };
  {
    auto e = start();
    EXPECT_FLOAT_EQ(slider(*e)->value(), 1.0f);
    slider(*e)->SetValue(0.35f);
    e->Find("SaveButton")->GetComponent<Button>()->Press();
    e->Find("SaveButton")->GetComponent<Button>()->Release(true);
    slider(*e)->SetValue(0.8f);
    e->Frame(kFrame);
  }
  ASSERT_TRUE(std::filesystem::exists(config.prefsFile));
  auto e = start();
  EXPECT_FLOAT_EQ(slider(*e)->value(), 0.35f);
  EXPECT_FLOAT_EQ(e->audio().masterVolume(), 0.35f);
}

}  // namespace
}  // namespace kick::test
