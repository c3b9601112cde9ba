// The music keepers along the journeys between screens: when each piece of music
// starts and stops, that it never restarts, and that there is never a second one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace kick::test {
namespace {

// Go(scene) returns the first frame in that scene. A keeper's removal takes
// effect at the end of the frame that asks for it, and its music stops then.

const std::string kMenuClip = "sounds/menu.wav";
const std::string kMatchClip = "sounds/match.wav";
const std::string kExhibitionClip = "sounds/exhibition.wav";

// Builds the JSON for one object that holds a looping music clip and a single component of class
// `cls`. The arguments are pasted in unescaped, so a quote or backslash in any of them would break
// the scene text.
std::string Keeper(const std::string& name, const std::string& tag, const std::string& cls, const std::string& clip) {
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "sound": {"clip": ")" + clip +
         R"(", "loop": true, "music": true}, "components": [{"class": ")" + cls + R"("}]})";
}

/// Every screen of the game; "Menu" and "Game" carry their keepers, "Exhibition"
/// a menu keeper with a clip of its own.
struct MusicWorld : ShellWorld {
  // Gives each test a full set of scenes before it opens one. A test that needs another layout
  // writes the scene again under the same name before Open, as the stray keeper and decoy tests
  // do.
  MusicWorld() {
    for (const auto& clip : {kMenuClip, kMatchClip, kExhibitionClip}) Asset(clip);
    Write("Menu", R"({"objects": [)" + Keeper("MenuMusic", "Music", "DontDestroy", kMenuClip) + "]}");
    // The match keeper has a tag and a class of its own, so Count("Music") and Count("MusicGame")
    // tell the two kinds apart.
    Write("Game", R"({"objects": [)" + Keeper("MatchMusic", "MusicGame", "DontDestroyGame", kMatchClip) + "]}");
    Write("Exhibition", R"({"objects": [)" + Keeper("ExhibitionMusic", "Music", "DontDestroy", kExhibitionClip) + "]}");
    // These screens hold one bare object without sound, so music heard there was carried in from
    // an earlier scene.
    for (const char* s : {"Team Selection", "Skin Selection", "EndGame", "Tutorial", "Credits", "Game 2"})
      Write(s, R"({"objects": [{"name": "Screen"}]})");
  }
  bool Playing(const std::string& clip) const { return audio->Playing(clip); }
  // The limit has to exceed the wait under test: the menu clip needs more than 3.3, hence the 5
  // its callers pass.
  long When(const std::string& clip, double limit) const {
    return FrameWhen([&] { return Playing(clip); }, limit);
  }
  /// Whether `clip` was playing in the frame hooks of the first frame in `scene`.
  std::function<bool()> PlayingInFirstFrameOf(const std::string& scene, const std::string& clip) const {
    // -1 means the scene has not come up yet; 0 or 1 is the answer, fixed at the first matching
    // frame. The value is shared because both the probe and the returned function use it after
    // this call has ended.
    auto seen = std::make_shared<int>(-1);
    // This assigns the probe's one check, so a second call replaces the first. The check captures
    // `this`, so the world must outlive it.
    Probe().check = [this, seen, scene, clip] {
      if (*seen < 0 && engine().activeScene() == scene) *seen = Playing(clip) ? 1 : 0;
    };
    // Also false if the scene never came up, so a true result proves both the arrival and the
    // sound.
    return [seen] { return *seen == 1; };
  }
};

TEST(MenuMusic, FirstEntryStartsIt3Point3SecondsAfterTheFirstFrame) {
  MusicWorld w;
  w.Open("Menu");
  EXPECT_EQ(w.When(kMenuClip, 5), 1 + WaitFrames(3.3));
  EXPECT_EQ(w.audio->Starts(kMenuClip), 1);
}

TEST(MenuMusic, PlaysOnThroughTheMenuScreensWithoutARestart) {
  MusicWorld w;
  w.Open("Menu");
  w.Run(4);
  ASSERT_TRUE(w.Playing(kMenuClip));
  // A Ref turns false once its object is gone, so holding one across scene loads shows that the
  // very same keeper survived.
  const Ref<GameObject> keeper = w.engine().FindWithTag("Music")->ref();
  for (const char* scene : {"Tutorial", "Menu", "Credits", "Menu", "Team Selection", "Menu", "Team Selection",
                            "Skin Selection", "Team Selection", "Skin Selection"}) {
    SCOPED_TRACE(scene);
    w.Go(scene);
    // Four seconds outlast the 3.3 second delay, so a second keeper brought in by "Menu" would
    // have had time to start and raise the count.
    w.Run(4);
    EXPECT_EQ(w.Count("Music"), 1u);
    ASSERT_TRUE(keeper);
    EXPECT_EQ(w.engine().FindWithTag("Music"), keeper.get());
    EXPECT_TRUE(w.Playing(kMenuClip));
    EXPECT_EQ(w.audio->Starts(kMenuClip), 1);
    EXPECT_EQ(keeper->GetComponent<SoundSource>()->playCount(), 1);
  }
}

TEST(Music, IntoTheMatchTheMenuMusicStopsAtTheEndOfTheFirstFrameAndTheMatchMusicStartsOnTheNext) {
  MusicWorld w;
  w.Open("Menu");
  w.Run(4);
  w.Go("Team Selection");
  w.Go("Skin Selection");
  // Set up before Go, because the first frame is already over when Go returns. The probe sees the
  // music during that frame; the checks after Go see the state once the keeper has been removed.
  const auto menuPlayedInFirstFrame = w.PlayingInFirstFrameOf("Game", kMenuClip);
  const long first = w.Go("Game");
  EXPECT_TRUE(menuPlayedInFirstFrame());
  EXPECT_FALSE(w.Playing(kMenuClip));
  EXPECT_EQ(w.Count("Music"), 0u);
  EXPECT_EQ(w.audio->Starts(kMatchClip), 0);
  EXPECT_EQ(w.When(kMatchClip, 1), first + 1);
  EXPECT_EQ(w.audio->Starts(kMatchClip), 1);
}

TEST(Music, TheMatchMusicPlaysOnIntoTheResultAndThroughRematches) {
  MusicWorld w;
  w.Open("Game");
  ASSERT_EQ(w.When(kMatchClip, 1), 2);
  const Ref<GameObject> keeper = w.engine().FindWithTag("MusicGame")->ref();
  // Each round loads "Game" again with another keeper in its scene, and that newcomer has to give
  // way to the one already playing.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    w.Go("EndGame");
    w.Run(3);
    EXPECT_TRUE(w.Playing(kMatchClip));
    w.Go("Game");
    w.Run(5);
    EXPECT_EQ(w.Count("MusicGame"), 1u);
    ASSERT_TRUE(keeper);
    EXPECT_EQ(w.engine().FindWithTag("MusicGame"), keeper.get());
    EXPECT_TRUE(w.Playing(kMatchClip));
    EXPECT_EQ(w.audio->Starts(kMatchClip), 1);
    EXPECT_EQ(keeper->GetComponent<SoundSource>()->playCount(), 1);
  }
}

TEST(Music, BackToTheMenuTheMatchMusicStopsAfterTheFirstFrameAndTheMenuMusicStarts3Point3SecondsLater) {
  // From the result screen, and from the match itself (the pause panel's exit).
  for (const bool fromResult : {true, false}) {
    SCOPED_TRACE(fromResult ? "from EndGame" : "from Game");
    // A new world for each route, so the start counts begin at zero.
    MusicWorld w;
    w.Open("Menu");
    w.Run(4);
    w.Go("Game");
    w.Run(2);
    if (fromResult) {
      w.Go("EndGame");
      w.Run(2);
    }
    ASSERT_TRUE(w.Playing(kMatchClip));
    const auto matchPlayedInFirstFrame = w.PlayingInFirstFrameOf("Menu", kMatchClip);
    const long first = w.Go("Menu");
    EXPECT_TRUE(matchPlayedInFirstFrame());
    EXPECT_FALSE(w.Playing(kMatchClip));
    EXPECT_EQ(w.Count("MusicGame"), 0u);
    EXPECT_EQ(w.When(kMenuClip, 5), first + WaitFrames(3.3));
    // One start from the first visit to the menu and one from this return.
    EXPECT_EQ(w.audio->Starts(kMenuClip), 2) << "the first menu's keeper went in the match";
    EXPECT_EQ(w.Count("Music"), 1u);
  }
}

TEST(Music, TheSelectionScreensAfterAMatchAreSilent) {
  MusicWorld w;
  w.Open("Menu");
  w.Run(4);
  w.Go("Team Selection");
  w.Go("Skin Selection");
  w.Go("Game");
  w.Run(3);
  w.Go("EndGame");
  w.Run(2);
  const auto matchPlayedInFirstFrame = w.PlayingInFirstFrameOf("Team Selection", kMatchClip);
  w.Go("Team Selection");
  EXPECT_TRUE(matchPlayedInFirstFrame());
  // The menu keeper ended in "Game" and the match keeper ends here. Neither selection screen has a
  // keeper to replace them.
  EXPECT_EQ(w.Count("MusicGame"), 0u);
  EXPECT_EQ(w.Count("Music"), 0u);
  EXPECT_TRUE(w.audio->Silent());
  // Longer than the menu's 3.3 second delay, so a late start would be caught too.
  w.Run(5);
  w.Go("Skin Selection");
  w.Run(5);
  EXPECT_TRUE(w.audio->Silent());
  // The next match brings its music back.
  const long first = w.Go("Game");
  EXPECT_EQ(w.When(kMatchClip, 1), first + 1);
  EXPECT_EQ(w.audio->Starts(kMatchClip), 2);
}

TEST(Music, AMenuKeeperThatStartsOutsideTheMenuStaysSilentAndStillEndsInTheMatch) {
  MusicWorld w;
  // Replaces the bare screen with one that carries a menu keeper, opened without passing through
  // the menu.
  w.Write("Team Selection", R"({"objects": [)" + Keeper("StrayMusic", "Music", "DontDestroy", kMenuClip) + "]}");
  w.Open("Team Selection");
  w.Run(5);
  EXPECT_TRUE(w.audio->Silent());
  const Ref<GameObject> stray = w.engine().FindWithTag("Music")->ref();
  // The menu's own keeper finds the stray one there and goes.
  w.Go("Menu");
  w.Run(5);
  EXPECT_EQ(w.Count("Music"), 1u);
  EXPECT_EQ(w.engine().FindWithTag("Music"), stray.get());
  // Reaching the menu later does not start the stray's clip, even after the usual delay has
  // passed.
  EXPECT_TRUE(w.audio->Silent());
  w.Go("Game");
  EXPECT_EQ(w.Count("Music"), 0u);
  EXPECT_FALSE(stray);
}

TEST(Music, ExhibitionStartsAtOnceAndGame2EndsTheMenuMusic) {
  struct Case {
    const char* opens;
    const std::string& clip;
    long startsOn;
  };
  // With frame 1 as the first frame, the exhibition clip starts on frame 2, while the menu clip
  // waits its 3.3 seconds from frame 1.
  const Case cases[] = {{"Exhibition", kExhibitionClip, 2}, {"Menu", kMenuClip, 1 + WaitFrames(3.3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opens);
    MusicWorld w;
    w.Open(c.opens);
    EXPECT_EQ(w.When(c.clip, 5), c.startsOn);
    w.Run(1);
    const auto playedInFirstFrame = w.PlayingInFirstFrameOf("Game 2", c.clip);
    w.Go("Game 2");
    EXPECT_TRUE(playedInFirstFrame());
    EXPECT_FALSE(w.Playing(c.clip));
    EXPECT_EQ(w.Count("Music"), 0u);
    EXPECT_EQ(w.audio->Starts(c.clip), 1);
  }
}

TEST(Music, OnlyActiveTaggedObjectsCountAsAKeeperAlreadyThere) {
  for (const bool decoyActive : {false, true}) {
    SCOPED_TRACE(decoyActive ? "active decoy" : "inactive decoy");
    MusicWorld w;
    // The decoy has the tag but no sound and no component. When active, it still makes the real
    // keeper leave, so nothing plays; when inactive, it is overlooked and the music starts on
    // time.
    w.Write("Menu", R"({"objects": [{"name": "Decoy", "tag": "Music", "active": )" +
                        std::string(decoyActive ? "true" : "false") + "}, " +
                        Keeper("MenuMusic", "Music", "DontDestroy", kMenuClip) + "]}");
    w.Open("Menu");
    if (decoyActive) {
      w.Run(5);
      EXPECT_FALSE(w.Exists("MenuMusic"));
      EXPECT_TRUE(w.audio->Silent());
    } else {
      EXPECT_EQ(w.When(kMenuClip, 5), 1 + WaitFrames(3.3));
      EXPECT_TRUE(w.Exists("MenuMusic"));
    }
  }
}

}  // namespace
}  // namespace kick::test
