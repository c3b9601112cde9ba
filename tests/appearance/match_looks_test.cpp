// The shipped match scene dressed from the record: the HUD's six renderers and
// the two characters agree, a side that matches no skin array keeps its authored
// skins while its flag and plate are still set, and the clock starts regardless.
#include <gtest/gtest.h>

#include "app/register.h"
#include "appearance/selection.h"
#include "match/game_controller.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "tests/appearance/looks_fixture.h"
#include "tests/match/match_fixture.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

const std::string kAuthoredSkin = "authored";  // stands for "what the scene gave it"

struct Expected {
  std::string flag, plate, skin;
};

TEST(MatchLooks, HudAndCharactersShowTheRecordOnce) {
  struct Row {
    const char* what;
    Record left, right;
    Expected wantLeft, wantRight;
  };
  const Row rows[] = {
      {"fresh store", {}, {},
       {"sprites/flags/japan.svg", "sprites/plates/japan.svg", "sprites/skins/japan_male_1_1.svg"},
       {"sprites/flags/japan.svg", "sprites/plates/japan.svg", "sprites/skins/japan_male_1_1.svg"}},
      {"both matched", {2, 4, 2, 2, 3}, {6, 1, 1, 3, 1},
       {"sprites/flags/serbia.svg", "sprites/plates/spain.svg", "sprites/skins/serbia_female_2_3.svg"},
       {"sprites/flags/usa.svg", "sprites/plates/japan.svg", "sprites/skins/usa_male_3_1.svg"}},
      {"left gender 3", {5, 2, 3, 1, 1}, {4, 3, 2, 1, 2},
       {"sprites/flags/ukraine.svg", "sprites/plates/serbia.svg", kAuthoredSkin},
       {"sprites/flags/spain.svg", "sprites/plates/southafrica.svg", "sprites/skins/spain_female_1_2.svg"}},
      {"right colour 0", {1, 6, 1, 3, 3}, {6, 5, 1, 0, 1},
       {"sprites/flags/japan.svg", "sprites/plates/usa.svg", "sprites/skins/japan_male_3_3.svg"},
       {"sprites/flags/usa.svg", "sprites/plates/ukraine.svg", kAuthoredSkin}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Engine e(QuietConfig(BuiltAssets()));
    RegisterGameComponents(e.registry());
    auto put = [&](const SideKeys& k, const Record& rec) {
      for (const auto& [key, v] : {std::pair{k.team, rec.team}, {k.name, rec.name}, {k.gender, rec.gender},
                                   {k.color, rec.color}, {k.type, rec.type}})
        if (v) e.prefs().SetInt(key, *v);
    };
    put(kPlayerSide, r.left);
    put(kAISide, r.right);
    ASSERT_TRUE(e.LoadSceneNow("Game")) << e.log().lines().back();
    auto sprite = [&](const char* name) -> std::string {
      GameObject* o = e.Find(name);
      if (!o) return std::string("no object ") + name;
      return o->GetComponent<SpriteRenderer>()->sprite.path;
    };
    // The names the scene gives these roles; the sprites they carry before the first frame.
    const char* hud[2][3] = {{"HudFlagLeft", "HudNameLeft", "HudSkinLeft"}, {"HudFlagRight", "HudNameRight", "HudSkinRight"}};
    const char* character[2] = {"Player", "AI"};
    std::string authoredHud[2], authoredCharacter[2];
    for (int s = 0; s < 2; ++s) {
      authoredHud[s] = sprite(hud[s][2]);
      authoredCharacter[s] = sprite(character[s]);
    }
    e.Frame(kFrame);

    const Expected* want[2] = {&r.wantLeft, &r.wantRight};
    for (int s = 0; s < 2; ++s) {
      SCOPED_TRACE(s == 0 ? "left" : "right");
      EXPECT_EQ(sprite(hud[s][0]), want[s]->flag);
      EXPECT_EQ(sprite(hud[s][1]), want[s]->plate);
      const bool kept = want[s]->skin == kAuthoredSkin;
      EXPECT_EQ(sprite(hud[s][2]), kept ? authoredHud[s] : want[s]->skin);
      EXPECT_EQ(sprite(character[s]), kept ? authoredCharacter[s] : want[s]->skin);
    }

    // Nothing in the match dresses them again.
    put(kPlayerSide, {3, 3, 2, 2, 2});
    put(kAISide, {3, 3, 2, 2, 2});
    const std::string before[4] = {sprite("HudFlagLeft"), sprite("HudSkinRight"), sprite("Player"), sprite("AI")};
    auto& gc = *e.Find("GameController")->GetComponent<GameController>();
    EXPECT_EQ(gc.timeMatch, 90);
    // The clock starts after the looks, matched or not.
    ASSERT_GE(RunUntil(e, [&] { return gc.timeMatch < 90; }, 1.5), 0) << "the clock never started";
    EXPECT_EQ(sprite("HudFlagLeft"), before[0]);
    EXPECT_EQ(sprite("HudSkinRight"), before[1]);
    EXPECT_EQ(sprite("Player"), before[2]);
    EXPECT_EQ(sprite("AI"), before[3]);
  }
}

}  // namespace
}  // namespace kick::test
