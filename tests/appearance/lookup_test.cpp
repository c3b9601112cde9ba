// The catalogue and its lookup rule, seen through every screen that shows a
// selection: which array each team, gender and colour names, what a value that
// matches nothing leaves on screen, and the one catalogue of a run.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "appearance/end_game.h"
#include "match/game_controller.h"
#include "tests/appearance/looks_fixture.h"

namespace kick::test {
namespace {

// Runs the game's screens against stored selections and compares the sprite paths on named objects
// with the paths the lookup should give. A test fills the preference store through Looks, opens a
// scene, then reads the objects back; ExpectSide does this for one side across all the screens.
// After opening, a changed value needs another frame before the selection screens show it, while
// the characters and the result screen keep what they were first given. The catalogue instance and
// the goal counters are static, so they reach beyond a single scene.
constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
constexpr float kFrame = 1.0f / 60.0f;

TEST(Catalogue, EachTeamGenderAndColourNamesItsOwnArray_AndNothingElseNamesOne) {
  Looks looks;
  looks.Open();
  const UITeam* c = UITeam::instance.get();
  ASSERT_NE(c, nullptr);
  std::set<const std::vector<Sprite>*> seen;
  for (int t = 1; t <= 6; ++t)
    for (int g = 1; g <= 2; ++g)
      for (int col = 1; col <= 3; ++col) {
        SCOPED_TRACE(SkinField(t, g, col));
        const std::vector<Sprite>* skins = c->SkinArray(t, g, col);
        ASSERT_NE(skins, nullptr);
        ASSERT_EQ(skins->size(), 3u);
        // Skin types count from 1 and the array from 0, so type 3 is element 2.
        for (int k = 1; k <= 3; ++k) EXPECT_EQ((*skins)[static_cast<std::size_t>(k - 1)].path, Skin(t, g, col, k));
        seen.insert(skins);
      }
  // 6 teams * 2 genders * 3 colours. The set holds addresses, so two selections sharing one array
  // would make it smaller.
  EXPECT_EQ(seen.size(), 36u);

  // Each row puts one coordinate out of range and keeps the other two valid, so every coordinate
  // needs its own check. With a single flattened index, gender 3 in {1, 3, 1} would give 0 * 6 + 2
  // * 3 + 0 = 6, which is the array of team 2, gender 1, colour 1.
  const std::array<std::array<std::int32_t, 3>, 12> none = {{
      {0, 1, 1}, {7, 1, 1}, {-1, 2, 2}, {kMin, 1, 1}, {kMax, 1, 1},
      {1, 0, 1}, {1, 3, 1}, {1, kMax, 1},
      {1, 1, 0}, {1, 1, 4}, {6, 2, kMin}, {6, 2, kMax},
  }};
  for (const auto& [t, g, col] : none) EXPECT_EQ(c->SkinArray(t, g, col), nullptr) << t << " " << g << " " << col;
}

/// What one side shows on every screen: the team screen's icon, flag and plate,
/// the skin screen's three previews, the skin (characters and result screen).
struct SideShows {
  std::string flag, plate, icon, skin;
  std::array<std::string, 3> previews;
};
// With no keys stored, every choice reads as 1. The previews still differ, because each one has a
// fixed colour.
SideShows Fresh() { return {Flag(1), Plate(1), Icon(1), Skin(1, 1, 1, 1), {Skin(1, 1, 1, 1), Skin(1, 1, 2, 1), Skin(1, 1, 3, 1)}}; }
// Takes no colour: the three previews stand for colours 1, 2 and 3 of the same team, gender and
// type.
std::array<std::string, 3> Previews(int t, int g, int k) { return {Skin(t, g, 1, k), Skin(t, g, 2, k), Skin(t, g, 3, k)}; }
const std::array<std::string, 3> kKept = {kAuthored, kAuthored, kAuthored};

// Flag, plate and skin are each checked on more than one object, so a screen with its own idea of
// the lookup fails here even when the others agree.
void ExpectSide(const Looks& l, bool player, const SideShows& want) {
  SCOPED_TRACE(player ? "left side" : "right side");
  const std::string side = player ? "Player" : "AI";
  const std::string end = player ? "Left" : "Right";
  EXPECT_EQ(l.Shown("TFlag" + side), want.flag);
  EXPECT_EQ(l.Shown("TName" + side), want.plate);
  EXPECT_EQ(l.Shown("TGender" + side), want.icon);
  EXPECT_EQ(l.Shown("SWhite" + side), want.previews[0]);
  EXPECT_EQ(l.Shown("SHalf" + side), want.previews[1]);
  EXPECT_EQ(l.Shown("SBlack" + side), want.previews[2]);
  EXPECT_EQ(l.Shown("Char" + end), want.skin);
  EXPECT_EQ(l.Shown("EFlag" + end), want.flag);
  EXPECT_EQ(l.Shown("EName" + end), want.plate);
  EXPECT_EQ(l.Shown("ESkin" + end), want.skin);
}

TEST(Lookup, EveryScreenShowsTheRecord_AndWhatMatchesNothingKeepsItsSprite) {
  struct Row {
    const char* what;
    // Filled by position: team, name (the plate), gender, colour, type. {2, 5, 2, 2, 3} therefore
    // wants Flag(2), Plate(5), Icon(2) and Skin(2, 2, 2, 3).
    Record left, right;
    SideShows wantLeft, wantRight;
  };
  // The parts are looked up separately, so one bad value holds back only what depends on it.
  // Colour 0 in {1, 2, 1, 0, 2} finds no skin, yet flag, plate, icon and all three previews are
  // set. Type 4 finds an array but no fourth sprite in it, so skin and previews both stay.
  const Row rows[] = {
      {"fresh store", {}, {}, Fresh(), Fresh()},
      {"plates apart from teams",
       {2, 5, 2, 2, 3}, {6, 1, 1, 3, 1},
       {Flag(2), Plate(5), Icon(2), Skin(2, 2, 2, 3), Previews(2, 2, 3)},
       {Flag(6), Plate(1), Icon(1), Skin(6, 1, 3, 1), Previews(6, 1, 1)}},
      {"half and white",
       {3, 3, 1, 2, 1}, {5, 2, 2, 1, 2},
       {Flag(3), Plate(3), Icon(1), Skin(3, 1, 2, 1), Previews(3, 1, 1)},
       {Flag(5), Plate(2), Icon(2), Skin(5, 2, 1, 2), Previews(5, 2, 2)}},
      {"gender 3 left; colour 0 right (previews do not use the colour)",
       {4, 6, 3, 1, 1}, {1, 2, 1, 0, 2},
       {Flag(4), Plate(6), kAuthored, kAuthored, kKept},
       {Flag(1), Plate(2), Icon(1), kAuthored, Previews(1, 1, 2)}},
      {"team 7 left; skin type 4 right",
       {7, 1, 1, 1, 1}, {1, 1, 2, 1, 4},
       {kAuthored, Plate(1), Icon(1), kAuthored, kKept},
       {Flag(1), Plate(1), Icon(2), kAuthored, kKept}},
      {"flag 9 and plate 0 left; colour 4 and type 0 right",
       {9, 0, 2, 3, 2}, {2, 3, 1, 4, 0},
       {kAuthored, kAuthored, Icon(2), kAuthored, kKept},
       {Flag(2), Plate(3), Icon(1), kAuthored, kKept}},
      {"the extremes of a 32-bit value",
       {kMin, kMax, kMin, kMax, kMin}, {kMax, kMin, kMax, kMin, kMax},
       {kAuthored, kAuthored, kAuthored, kAuthored, kKept},
       {kAuthored, kAuthored, kAuthored, kAuthored, kKept}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new fixture for every row, so a kept sprite is the authored one and not a leftover from
    // the row before.
    Looks looks;
    looks.Store(kPlayerSide, r.left);
    looks.Store(kAISide, r.right);
    looks.Open();
    ExpectSide(looks, true, r.wantLeft);
    ExpectSide(looks, false, r.wantRight);
  }
}

TEST(Lookup, TheSelectionScreensKeepTheLastSpriteShownWhenAValueStopsMatching) {
  Looks looks;
  looks.Store(kPlayerSide, {2, 2, 2, 1, 2});
  looks.Store(kAISide, {5, 5, 1, 1, 3});
  looks.Open();
  // Left: gender beyond the icons and the skin arrays, team changed at once.
  // Right: team beyond the flags, plate beyond the plates, type changed at once.
  looks.Store(kPlayerSide, {.team = 3, .gender = 3});
  // Fields not named here leave their keys as they were, which is why the left plate is still
  // expected to be Plate(2) below.
  looks.Store(kAISide, {.team = 7, .name = 0, .type = 1});
  looks.e->Frame(kFrame);
  EXPECT_EQ(looks.Shown("TGenderPlayer"), Icon(2));
  EXPECT_EQ(looks.Shown("TFlagPlayer"), Flag(3));
  EXPECT_EQ(looks.Shown("TNamePlayer"), Plate(2));
  // Team 3 is valid and moves the flag, but gender 3 leaves no array to take a skin from, so the
  // previews still show team 2.
  EXPECT_EQ(looks.Shown("SWhitePlayer"), Skin(2, 2, 1, 2));
  EXPECT_EQ(looks.Shown("SBlackPlayer"), Skin(2, 2, 3, 2));
  EXPECT_EQ(looks.Shown("TFlagAI"), Flag(5));
  EXPECT_EQ(looks.Shown("TNameAI"), Plate(5));
  EXPECT_EQ(looks.Shown("TGenderAI"), Icon(1));
  // The new type 1 does not show either: without an array for team 7 the whole old sprite stays,
  // type 3 included.
  EXPECT_EQ(looks.Shown("SHalfAI"), Skin(5, 1, 2, 3));

  // A press shows from the next frame on.
  looks.Store(kAISide, {.team = 4});
  looks.Press("ButtonRightTypeAI");
  looks.Press("ButtonLeftGenderAI");
  // The presses have already changed the store, but no frame has run since.
  EXPECT_EQ(looks.Shown("SHalfAI"), Skin(5, 1, 2, 3));
  looks.e->Frame(kFrame);
  // Team 4 was stored directly; gender 1 wrapped left to 2 and type 1 stepped right to 2. The
  // middle 2 is the half preview's own colour.
  EXPECT_EQ(looks.Shown("SHalfAI"), Skin(4, 2, 2, 2));
  EXPECT_EQ(looks.Shown("TGenderAI"), Icon(2));
  // The characters and the result screen were dressed once, at the first frame.
  EXPECT_EQ(looks.Shown("CharRight"), Skin(5, 1, 1, 3));
  EXPECT_EQ(looks.Shown("ESkinLeft"), Skin(2, 2, 1, 2));
}

TEST(Catalogue, ALaterCatalogueRemovesItself_TheFirstStaysThroughLoads) {
  Looks looks;
  looks.Write("scenes/Second.json", ScreensScene("b"));
  Json two = ScreensObjects();
  // A is listed before B, and the test expects A to be the one that stays.
  two.push_back(CatalogueObject("CatalogueA", "a"));
  two.push_back(CatalogueObject("CatalogueB", "b"));
  looks.Write("scenes/Two.json", {{"objects", two}});
  looks.Write("scenes/Plain.json", {{"objects", {{{"name", "Nothing"}}}}});
  auto catalogues = [&] {
    int n = 0;
    // Objects already marked for removal are skipped, since they can still be in the list when
    // this counts.
    for (const auto& o : looks.e->objects())
      if (o->GetComponent<UITeam>() && !o->pendingRemoval()) ++n;
    return n;
  };

  looks.Open("Two");
  const UITeam* first = UITeam::instance.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->gameObject(), &looks.Obj("CatalogueA"));
  EXPECT_EQ(looks.e->Find("CatalogueB"), nullptr);
  EXPECT_EQ(catalogues(), 1);
  EXPECT_EQ(looks.Shown("TFlagPlayer"), Flag(1, "a"));

  // Loads a scene with a rival catalogue, one with none, then the rival again: the first must
  // neither be replaced nor go away with its scene.
  for (const char* scene : {"Second", "Plain", "Second"}) {
    SCOPED_TRACE(scene);
    looks.e->LoadScene(scene);
    looks.e->Frame(kFrame);
    looks.e->Frame(kFrame);
    EXPECT_EQ(UITeam::instance.get(), first);
    EXPECT_TRUE(first->isLive());
    EXPECT_EQ(catalogues(), 1);
  }
  // The second scene's own sprites are never shown.
  looks.Store(kPlayerSide, {4, 2, 2, 3, 3});
  looks.e->Frame(kFrame);
  EXPECT_EQ(looks.Shown("TFlagPlayer"), Flag(4, "a"));
  EXPECT_EQ(looks.Shown("SBlackPlayer"), Skin(4, 2, 3, 3, "a"));
}

TEST(ResultTexts, ScoreAndOutcomeFromTheLeftSide_OnTheResultScreenToo) {
  struct Row {
    std::int32_t left, right;
    const char* score;
    const char* result;
  };
  // Pairs such as 2 - 10, 9 - 100 and 123 - 45 would come out the other way round if the scores
  // were compared as text.
  const Row rows[] = {
      {0, 0, "0 - 0", "Draw"},       {3, 2, "3 - 2", "You Won!"},      {2, 10, "2 - 10", "You Lost!"},
      {10, 10, "10 - 10", "Draw"},   {123, 45, "123 - 45", "You Won!"}, {9, 100, "9 - 100", "You Lost!"},
      {1, 0, "1 - 0", "You Won!"},   {0, 1, "0 - 1", "You Lost!"},
  };
  Looks looks;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.score);
    EXPECT_EQ(ScoreText(r.left, r.right), r.score);
    EXPECT_STREQ(ResultText(r.left, r.right), r.result);
    // Set before Open, because the result screen takes its texts from the counters when it is
    // filled.
    GameController::number_GoalsLeft = r.left;
    GameController::number_GoalsRight = r.right;
    looks.Open();
    EXPECT_EQ(looks.Label("EGoals"), r.score);
    EXPECT_EQ(looks.Label("EResult"), r.result);
    // Filled once: a later change of the counters does not show.
    GameController::number_GoalsLeft = r.left + 1;
    looks.e->Frame(kFrame);
    EXPECT_EQ(looks.Label("EGoals"), r.score);
    // Only the right counter can show this, as the test itself has just changed the left one.
    EXPECT_EQ(GameController::number_GoalsRight, r.right) << "the screen only reads the counters";
  }
  // The counters are static and outlive this fixture, so later tests in the same process would
  // otherwise start with the last row's score.
  GameController::number_GoalsLeft = GameController::number_GoalsRight = 0;
}

}  // namespace
}  // namespace kick::test
