// The selection record as the screens' buttons write it: the arrow rule for every
// choice and side, the colour buttons with their markers, and the record read
// back after the game is started again over the same preference file.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "tests/appearance/looks_fixture.h"

namespace kick::test {
namespace {

// Presses the screens' buttons by handler name and checks what lands in the preference store,
// which markers are on, and what a restarted engine reads back. Two tables drive the arrow tests:
// the keys a selection can write, and for each choice the values expected from a list of starting
// values. The tests share one pattern: build a `Looks`, optionally seed the store, open the scene,
// press, then read the store or the objects. Opening must come before pressing, because the
// handlers are called on components of the loaded scene.
constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;

// The key checks look only at these names, so a key left out here could be written by the wrong
// button without any test noticing.
const char* const kAllKeys[] = {"teamFlagPlayer", "teamNamePlayer", "genderPlayer", "skinPlayer", "skinColor",
                                "teamFlagAI",     "teamNameAI",     "genderAI",     "skinAI",     "skinColorAI"};

// `key` is compared by content, not by pointer, so a caller may pass its own literal. The named
// key itself is not checked here; callers read its value separately.
void ExpectNoKeyBut(const PrefStore& prefs, std::string_view key) {
  for (const char* other : kAllKeys) {
    if (other == key) continue;
    EXPECT_FALSE(prefs.HasKey(other)) << other << " was written";
  }
}

/// What each arrow stores from a starting value; no start means a fresh store.
struct ArrowRow {
  std::optional<std::int32_t> start;
  // Two separate outcomes from the same start, not one press after the other. From 6 flags, a
  // start of 5 gives 4 on the left arrow and 6 on the right.
  std::int32_t left, right;
};
struct Choice {
  const char* handlerWord;  // ButtonLeft<word>Player ...
  const char* playerKey;
  const char* aiKey;
  // The row without a start must come first, and only once: rows of one handler share a store, and
  // the first press creates the key.
  std::vector<ArrowRow> rows;
};

// The rows spell out the rule. Left subtracts one, but from 1 or below goes to the last option;
// right adds one, but from the last option or above goes to 1. An absent key counts as 1. Values
// outside the range are not clamped first: for flags, 99 steps left to 98 and -5 steps right to
// -4. The two extremes show that neither arrow overflows: left from `kMin` gives 6, right from
// `kMax` gives 1.
const std::vector<Choice>& Choices() {
  static const std::vector<Choice> choices = {
      {"Gender", "genderPlayer", "genderAI",
       {{{}, 2, 2}, {1, 2, 2}, {2, 1, 1}, {0, 2, 1}, {-5, 2, -4}, {7, 6, 1}, {99, 98, 1},
        {kMin, 2, kMin + 1}, {kMax, kMax - 1, 1}}},
      {"Flag", "teamFlagPlayer", "teamFlagAI",
       {{{}, 6, 2}, {1, 6, 2}, {2, 1, 3}, {3, 2, 4}, {4, 3, 5}, {5, 4, 6}, {6, 5, 1}, {0, 6, 1}, {-5, 6, -4},
        {7, 6, 1}, {99, 98, 1}, {kMin, 6, kMin + 1}, {kMax, kMax - 1, 1}}},
      {"Name", "teamNamePlayer", "teamNameAI",
       {{{}, 6, 2}, {1, 6, 2}, {2, 1, 3}, {3, 2, 4}, {4, 3, 5}, {5, 4, 6}, {6, 5, 1}, {0, 6, 1}, {-5, 6, -4},
        {7, 6, 1}, {99, 98, 1}, {kMin, 6, kMin + 1}, {kMax, kMax - 1, 1}}},
      {"Type", "skinPlayer", "skinAI",
       {{{}, 3, 2}, {1, 3, 2}, {2, 1, 3}, {3, 2, 1}, {0, 3, 1}, {-5, 3, -4}, {7, 6, 1}, {99, 98, 1},
        {kMin, 3, kMin + 1}, {kMax, kMax - 1, 1}}},
  };
  return choices;
}

TEST(ArrowRule, EveryHandlerStoresTheRuleValueUnderItsOwnKeyOnly) {
  for (const Choice& choice : Choices()) {
    for (const bool player : {true, false}) {
      for (const bool leftArrow : {true, false}) {
        const std::string handler = std::string("Button") + (leftArrow ? "Left" : "Right") + choice.handlerWord +
                                    (player ? "Player" : "AI");
        const char* key = player ? choice.playerKey : choice.aiKey;
        Looks looks;  // a fresh store for each handler
        looks.Open();
        for (const ArrowRow& row : choice.rows) {
          const std::string start = row.start ? std::to_string(*row.start) : "absent";
          SCOPED_TRACE(handler + " from " + start);
          ASSERT_EQ(looks.prefs().HasKey(key), row.start.has_value()) << "fresh rows come first";
          if (row.start) looks.prefs().SetInt(key, *row.start);
          looks.Press(handler);
          // The fallback -1000 is no row's expected value, so a key that was never written cannot
          // pass as a correct one.
          EXPECT_EQ(looks.prefs().GetInt(key, -1000), leftArrow ? row.left : row.right);
          ExpectNoKeyBut(looks.prefs(), key);
        }
      }
    }
  }
}

TEST(ArrowRule, OneChoiceLeavesTheSidesOtherChoicesAlone) {
  Looks looks;
  looks.Open();
  // Values run in the order team, name, gender, color, type. They are chosen so that a press
  // landing on the wrong choice or side changes a number checked below.
  looks.Store(kPlayerSide, {2, 5, 2, 3, 3});
  looks.Store(kAISide, {4, 1, 1, 2, 2});
  // Player: team 2 to 3, gender 2 to 1. Computer: type 2 to 1, name 1 to 2. The remaining six
  // values must come back as stored.
  for (const char* h : {"ButtonRightFlagPlayer", "ButtonLeftGenderPlayer", "ButtonLeftTypeAI", "ButtonRightNameAI"})
    looks.Press(h);
  const Selection left = Selection::Read(looks.prefs(), kPlayerSide);
  const Selection right = Selection::Read(looks.prefs(), kAISide);
  EXPECT_EQ((std::array{left.team, left.name, left.gender, left.color, left.type}), (std::array{3, 5, 1, 3, 3}));
  EXPECT_EQ((std::array{right.team, right.name, right.gender, right.color, right.type}), (std::array{4, 2, 1, 2, 1}));
}

bool On(const Looks& l, const char* marker) { return l.Obj(marker).activeSelf(); }

TEST(ColourButtons, SetTheirSidesThreeMarkersAndStoreTheColourEvenWhenPressedAgain) {
  struct Row {
    const char* handler;
    const char* key;
    std::int32_t stored;
    bool player;
    std::array<bool, 3> markers;  // white, half, black of the button's side
  };
  const Row rows[] = {
      {"ButtonWhitePlayer", "skinColor", 1, true, {true, false, false}},
      {"ButtonHalfPlayer", "skinColor", 2, true, {false, true, false}},
      {"ButtonBlackPlayer", "skinColor", 3, true, {false, false, true}},
      {"ButtonWhiteAI", "skinColorAI", 1, false, {true, false, false}},
      {"ButtonHalfAI", "skinColorAI", 2, false, {false, true, false}},
      {"ButtonBlackAI", "skinColorAI", 3, false, {false, false, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.handler);
    Looks looks;
    looks.Open();
    // The other side keeps what it showed when the screen opened.
    std::array<bool, 6> opened{};
    // Taken after opening, since opening already moves the markers from their authored state to
    // the stored colour.
    for (std::size_t i = 0; i < 6; ++i) opened[i] = On(looks, kAuthoredMarkers[i].first);
    for (int press = 0; press < 2; ++press) {
      looks.Press(r.handler);
      // A frame runs before the check, so the markers must also survive the scene's own update.
      looks.e->Frame(1.0f / 60.0f);
      EXPECT_EQ(looks.prefs().GetInt(r.key, -1), r.stored) << "press " << press + 1;
      for (int i = 0; i < 6; ++i) {
        const char* marker = kAuthoredMarkers[static_cast<std::size_t>(i)].first;
        // Markers 0 to 2 are the player's and 3 to 5 the computer's. For `ButtonHalfAI`, marker 4
        // is on its own side and 4 % 3 = 1 picks the half entry, which is true.
        const bool ownSide = (i < 3) == r.player;
        EXPECT_EQ(On(looks, marker), ownSide ? r.markers[static_cast<std::size_t>(i % 3)] : opened[static_cast<std::size_t>(i)])
            << marker;
      }
      // The colour button writes its one key and nothing else.
      ExpectNoKeyBut(looks.prefs(), r.key);
    }
  }
}

TEST(ColourButtons, MarkersOpenOnTheStoredColour_AndFollowEachPress) {
  // The authored markers (white and black on for the player, half for the
  // computer) show only where the store holds no colour the match would use.
  struct Row {
    std::optional<std::int32_t> stored;
    std::array<bool, 3> player, ai;  // white, half, black
  };
  const Row rows[] = {
      {{}, {true, false, false}, {true, false, false}},  // absent reads as 1: white
      {1, {true, false, false}, {true, false, false}},
      {2, {false, true, false}, {false, true, false}},
      {3, {false, false, true}, {false, false, true}},
      {0, {true, false, true}, {false, true, false}},
      {4, {true, false, true}, {false, true, false}},
      {kMin, {true, false, true}, {false, true, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.stored ? std::to_string(*r.stored) : "absent");
    Looks looks;
    if (r.stored) {
      // Only the colour is seeded, and before opening, because that is when the markers take up
      // the stored value.
      looks.Store(kPlayerSide, {.color = *r.stored});
      looks.Store(kAISide, {.color = *r.stored});
    }
    looks.Open();
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(On(looks, kAuthoredMarkers[i].first), i < 3 ? r.player[i] : r.ai[i - 3]) << kAuthoredMarkers[i].first;
    EXPECT_EQ(looks.prefs().HasKey("skinColor"), r.stored.has_value()) << "opening stores nothing";
  }

  // The sides start on different colours, so a mix-up between them would show. Two presses in a
  // row must leave only the last colour's marker on.
  Looks looks;
  looks.Store(kPlayerSide, {.color = 2});
  looks.Store(kAISide, {.color = 1});
  looks.Open();
  looks.Press("ButtonHalfAI");
  looks.Press("ButtonBlackAI");
  EXPECT_FALSE(On(looks, "MWhiteAI"));
  EXPECT_FALSE(On(looks, "MHalfAI"));
  EXPECT_TRUE(On(looks, "MBlackAI"));
  EXPECT_EQ(looks.prefs().GetInt("skinColorAI", -1), 3);
  EXPECT_EQ(looks.prefs().GetInt("skinColor", -1), 2);
  EXPECT_FALSE(On(looks, "MWhitePlayer"));
  EXPECT_TRUE(On(looks, "MHalfPlayer"));
  EXPECT_FALSE(On(looks, "MBlackPlayer"));
}

TEST(SelectionRecord, ChoicesMadeOnTheScreensAreThereAfterTheGameStartsAgain) {
  // Declared before `looks`, so the folder outlives the engine that keeps its preferences there.
  ScratchDir prefsDir;
  const auto file = prefsDir.path() / "prefs.json";
  Looks looks(file);
  looks.Open();
  // From an empty store the player's flag goes 1 to 6, name 1 to 4 in three steps, gender to 2,
  // type to 3, colour to 2. The computer's flag goes 1 to 3, name to 6, gender to 2, type to 2,
  // colour to 3. Every one of the ten keys is written at least once.
  for (const char* h : {"ButtonLeftFlagPlayer", "ButtonRightNamePlayer", "ButtonRightNamePlayer",
                        "ButtonRightNamePlayer", "ButtonLeftGenderPlayer", "ButtonLeftTypePlayer", "ButtonHalfPlayer",
                        "ButtonRightFlagAI", "ButtonRightFlagAI", "ButtonLeftNameAI", "ButtonRightGenderAI",
                        "ButtonRightTypeAI", "ButtonBlackAI"})
    looks.Press(h);
  // The old engine has to go first: `Start` builds the new one before replacing the pointer, so
  // both would otherwise be alive over the same file.
  looks.Stop();
  EXPECT_FALSE(UITeam::instance) << "the catalogue went with its engine";

  looks.Start();
  const Selection left = Selection::Read(looks.prefs(), kPlayerSide);
  const Selection right = Selection::Read(looks.prefs(), kAISide);
  EXPECT_EQ((std::array{left.team, left.name, left.gender, left.color, left.type}), (std::array{6, 4, 2, 2, 3}));
  EXPECT_EQ((std::array{right.team, right.name, right.gender, right.color, right.type}), (std::array{3, 6, 2, 3, 2}));

  // The new run's screens show them.
  looks.Open();
  EXPECT_EQ(looks.Shown("TFlagPlayer"), Flag(6));
  EXPECT_EQ(looks.Shown("TNamePlayer"), Plate(4));
  EXPECT_EQ(looks.Shown("TGenderPlayer"), Icon(2));
  EXPECT_EQ(looks.Shown("TFlagAI"), Flag(3));
  EXPECT_EQ(looks.Shown("TNameAI"), Plate(6));
  EXPECT_EQ(looks.Shown("TGenderAI"), Icon(2));
  // The skin follows the team, not the name plate: team 6, gender 2, colour 2, type 3, although
  // the plate shown is 4.
  EXPECT_EQ(looks.Shown("CharLeft"), Skin(6, 2, 2, 3));
  EXPECT_EQ(looks.Shown("CharRight"), Skin(3, 2, 3, 2));

  // The file holds the ten keys and nothing else.
  std::ifstream in(file);
  const Json stored = Json::parse(in);
  // A count of ten together with the ten lookups below rules out any extra key.
  EXPECT_EQ(stored.at("values").size(), 10u) << stored.dump();
  for (const char* k : kAllKeys) EXPECT_TRUE(stored.at("values").contains(k)) << k;
}

}  // namespace
}  // namespace kick::test
