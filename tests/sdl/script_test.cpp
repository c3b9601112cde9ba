// Scripted play, run in-process with the headless back end.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/script.h"
#include "platform/sound.h"
#include "platform/sdl/backends.h"
#include "demo/demo.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

/// Counts clicks handed to it, and can quit the game.
class Tally : public Component {
 public:
  KICK_COMPONENT(Tally);
  // Filled through VisitFields from the scene's "fields" entry. It may stay unset, as in the Rules
  // scene further down, so it is checked before use.
  Ref<Text> label;
  int count = 0;
  void VisitFields(FieldVisitor& v) override { v.Field("label", label); }
  // The Add button passes 2, so on a fresh scene the first click writes "Count 2" and the next
  // "Count 4". Scripts can read the label's text but not count, which is why the text has to
  // follow each change.
  void Add(int n) {
    count += n;
    if (Text* t = label.get()) t->SetText("Count " + std::to_string(count));
  }
  // Called by the Exit button's onClick, so a script can end the game by a click as well as by its
  // own quit command.
  void Quit() { engine().Quit(); }
};

// The scene most tests here play on. Its details are what the scripts rely on: Add is bound to
// Space and adds 2, Hidden starts inactive, Volume runs from 0 to 10, and Ball has a dynamic body
// so that it falls. A change to a text, a size or an arg here changes the values that tests
// further down expect.
const char* kScene = R"({"objects": [
  {"name": "Board", "components": [{"class": "Tally", "fields": {"label": "Label"}}]},
  {"name": "Label", "ui": {"anchor": [0.5, 1], "pivot": [0.5, 1], "size": [600, 100]}, "text": {"text": "Hello there"}},
  {"name": "Add", "ui": {"anchor": [0, 0], "pivot": [0, 0], "size": [480, 270]}, "image": {},
   "button": {"onClick": [{"object": "Board", "component": "Tally", "method": "Add", "arg": 2}], "keys": ["Space"]}},
  {"name": "Exit", "ui": {"anchor": [1, 0], "pivot": [1, 0], "size": [100, 100]}, "image": {},
   "button": {"onClick": [{"object": "Board", "component": "Tally", "method": "Quit"}]}},
  {"name": "Hidden", "active": false, "ui": {}, "image": {}, "button": {}},
  {"name": "Volume", "ui": {"size": [400, 40]}, "slider": {"min": 0, "max": 10, "value": 5}},
  {"name": "Ball", "position": [1, 2], "body": {"type": "dynamic"}, "colliders": [{"shape": "circle", "radius": 0.5}]}
]})";

// Each test starts with its own engine, but Run may be called many times within one test. Only the
// runner and the two streams are renewed between those calls. The engine, its scene and the
// backend carry over, so counts, the time scale and a quit are still there for the next script.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The class and its two handlers are registered before the load, because the scene text refers
    // to all three by name.
    f.engine->registry().Register<Tally>().Handler("Add", &Tally::Add).Handler("Quit", &Tally::Quit);
    f.Load("Pitch", kScene);
  }
  // Empties both streams and replaces the runner, so that frames(), failure() and the printed text
  // describe the latest script alone. Returns the script's exit code: 0 when it held, 1 when a
  // line failed. fps is the number of frames in a simulated second.
  int Run(const std::string& script, int fps = 60) {
    out.str("");
    err.str("");
    runner = std::make_unique<ScriptRunner>(*f.engine, backend, backend.input(),
                                            ScriptConfig{fps, f.dir.path() / "shots"}, out, err);
    return runner->Run(script);
  }
  int Count() { return f.engine->Find("Board")->GetComponent<Tally>()->count; }

  test::SceneFixture f;
  HeadlessBackend backend{60};
  std::ostringstream out, err;
  // Declared last and so destroyed first, before the streams, the backend and the engine it was
  // given.
  std::unique_ptr<ScriptRunner> runner;
};

TEST_F(ScriptTest, AFailingExpectationExitsOneNamingItsLine) {
  const int rc = Run("frames 2\n\n# the label says hello\nexpect-text Label Goodbye\nframes 100\n");
  EXPECT_EQ(rc, 1);
  ASSERT_TRUE(runner->failure());
  EXPECT_EQ(runner->failure()->line, 4);
  EXPECT_EQ(runner->frames(), 2) << "nothing after the failed line runs";
  EXPECT_NE(err.str().find("line 4: expect-text Label Goodbye"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("\"Hello there\""), std::string::npos) << "and says what it found: " << err.str();
}

TEST_F(ScriptTest, LinesThatDoNotMakeSenseFailBeforeAnythingRuns) {
  const char* bad[] = {
      "jump 3",                        // no such command
      "wait soon",                     // not a number
      "wait -1",                       //
      "frames 2.5",                    //
      "key Space sideways",            //
      "touch 1 down 1.5 0.5",          // off the screen
      "expect-active Label maybe",     //
      "expect-sprite Flag",            // no path
      "set-pref Volume double 1",      //
      "screenshot ../outside.png",     // would leave the screenshot folder
      "screenshot /tmp/outside.png",   //
      "screenshot shots/../../x.png",  //
      "dump everything",               //
      "click",                         //
  };
  // The bad line comes second, after a valid one. Zero frames shows that the whole script is
  // parsed before its first line runs; if lines were parsed as they were reached, frames 1 would
  // have been played already.
  for (const char* line : bad) {
    EXPECT_EQ(Run(std::string("frames 1\n") + line + "\n"), 1) << line;
    ASSERT_TRUE(runner->failure()) << line;
    EXPECT_EQ(runner->failure()->line, 2) << line;
    EXPECT_EQ(runner->frames(), 0) << line;
  }
}

TEST_F(ScriptTest, NumbersOutOfRangeFailTheirLineBeforeAnythingRuns) {
  // A huge wait once overflowed its frame count and ran no frames at all, so the
  // checks after it passed on a game that had not moved.
  const char* bad[] = {
      "wait 1e300",                       //
      "wait 3600.5",                      //
      "frames 1000001",                   //
      "frames 99999999999999999999999",   //
      "touch 64 down 0.5 0.5",            // finger
      "touch 1 down 0.5 -0.1",            //
      "touch 1 move nan 0.5",             //
      "slide Volume 1e300",               //
      "slide Volume -1e7",                //
      "slide Volume inf",                 //
      "set-pref Team int 2147483648",     //
      "set-pref Team int -2147483649",    //
      "set-pref Volume float 1e39",       // beyond a float
      "set-pref Volume float -1e300",     //
  };
  for (const char* line : bad) {
    // The check after the bad line holds on this scene, so a number wrongly let through could end
    // in an exit code of 0 instead of going unnoticed only in the frame count.
    EXPECT_EQ(Run(std::string("frames 1\n") + line + "\nexpect-scene Pitch\n"), 1) << line;
    ASSERT_TRUE(runner->failure()) << line;
    EXPECT_EQ(runner->failure()->line, 2) << line;
    EXPECT_EQ(runner->frames(), 0) << line;
    // The message repeats the script line word for word between its number and the reason.
    EXPECT_NE(err.str().find(std::string("line 2: ") + line + ": "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(" to "), std::string::npos) << "names the range: " << err.str();
  }
}

TEST(ScriptParse, TheEdgesOfEveryRangeAreAccepted) {
  // The accepted side of the limits refused above: 3600 here against 3600.5 there, 1000000 frames
  // against 1000001, finger 63 against 64. The script is only parsed, with no engine, so the
  // million frames are never played.
  const ParsedScript p = ParseScript(
      "wait 3600\n"
      "frames 1000000\n"
      "touch 63 down 1 0\n"
      "slide Volume -1e6\n"
      "set-pref Team int -2147483648\n"
      "set-pref Volume float 3.4e38\n");
  ASSERT_FALSE(p.error) << p.error->Message();
  ASSERT_EQ(p.steps.size(), 6u);
  EXPECT_EQ(p.steps[0].number, 3600);
  EXPECT_EQ(p.steps[1].count, 1000000);
  // A touch keeps its finger in count and its x position in number: "touch 63 down 1 0" gives 63
  // and 1.
  EXPECT_EQ(p.steps[2].count, 63);
  EXPECT_EQ(p.steps[2].number, 1);
  EXPECT_EQ(p.steps[3].number, -1e6);
  // An int preference keeps its value in count and sets flag; a float one keeps it in number and
  // leaves flag false.
  EXPECT_EQ(p.steps[4].count, static_cast<long>(INT32_MIN));
  EXPECT_TRUE(p.steps[4].flag);
  // Compared exactly, so number has to hold the double as it was parsed. A trip through float
  // would round 3.4e38 to a neighbouring value.
  EXPECT_EQ(p.steps[5].number, 3.4e38);
  EXPECT_FALSE(p.steps[5].flag);
}

TEST_F(ScriptTest, AScriptThatCannotBeReadFailsInsteadOfPassingEmpty) {
  const std::filesystem::path folder = f.dir.path() / "scripts";
  std::filesystem::create_directories(folder);
  // Two ways of being unreadable: a path that exists but is a folder, and one that does not exist.
  // An empty script would pass, so neither may be taken for one.
  for (const std::filesystem::path& file : {folder, folder / "missing.script"}) {
    err.str("");
    ScriptRunner r(*f.engine, backend, backend.input(), ScriptConfig{}, out, err);
    EXPECT_EQ(r.RunFile(file), 1) << file;
    ASSERT_TRUE(r.failure()) << file;
    EXPECT_EQ(r.failure()->line, 0);
    EXPECT_NE(err.str().find("cannot read script " + file.string()), std::string::npos) << err.str();
  }
  // A readable one runs to its end, past the size of one read.
  std::string text;
  while (text.size() < 10000) text += "# padding to make the file longer than one read\n";
  // The commands stand behind at least 10000 bytes of comment lines, and the last one is meant to
  // fail. If the text were cut short on the way in, that failure would be lost and the script
  // would pass.
  const auto file = f.dir.Write("scripts/long.script", text + "frames 3\nexpect-text Label Goodbye\n");
  ScriptRunner r(*f.engine, backend, backend.input(), ScriptConfig{}, out, err);
  EXPECT_EQ(r.RunFile(file), 1);
  ASSERT_TRUE(r.failure());
  EXPECT_EQ(r.failure()->text, "expect-text Label Goodbye");
  EXPECT_EQ(r.frames(), 3);
}

TEST_F(ScriptTest, ActionsThatAPlayerCouldNotDoFailTheirLine) {
  struct Case {
    const char* line;
    const char* why;
  };
  // ParseScript is given only the text and cannot know the scene, so these lines parse and fail
  // when they meet the objects. Hidden exists but is inactive, and Add is released without having
  // been pressed.
  const Case cases[] = {
      {"click Nobody", "no object \"Nobody\""},
      {"click Label", "not a button"},
      {"click Hidden", "not active"},
      {"press Hidden", "not active"},
      {"release Add", "not pressed"},
      {"slide Add 3", "not a slider"},
      {"expect-text Add hi", "has no text"},
  };
  for (const Case& c : cases) {
    // These scripts have no newline at the end, so a last line has to count without one.
    EXPECT_EQ(Run(c.line), 1) << c.line;
    EXPECT_NE(err.str().find(c.why), std::string::npos) << c.line << " -> " << err.str();
  }
}

TEST_F(ScriptTest, ExpectationsThatHoldPass) {
  // Logged before the runner exists, so expect-log must find lines that were written before the
  // script began.
  f.engine->log().Line("Kick-off in 3");
  // An object's name is one word and what follows it is the expected text, spaces included, so
  // "Hello there" needs no quotes. expect-log takes the rest of its line the same way.
  const int rc = Run(
      "expect-scene Pitch\n"
      "expect-text Label Hello there\n"
      "expect-active Label on\n"
      "expect-active Hidden off\n"
      "expect-log Kick-off in 3\n");
  EXPECT_EQ(rc, 0) << err.str();
}

TEST_F(ScriptTest, ExpectSpriteChecksThePictureAnObjectShows) {
  f.Asset("sprites/flag.svg");
  f.Asset("sprites/plate.svg");
  f.Asset("sprites/card.svg");
  // Both carries two different pictures, so the result shows which component is asked first. Blank
  // has an image without a sprite and must report an empty path, while Caption has no picture
  // component at all and gets a different message.
  f.Load("Looks", R"({"objects": [
    {"name": "Flag", "ui": {"size": [300, 200]}, "image": {"sprite": "sprites/flag.svg"}},
    {"name": "Plate", "sprite": {"image": "sprites/plate.svg"}},
    {"name": "Both", "ui": {}, "image": {"sprite": "sprites/flag.svg"}, "sprite": {"image": "sprites/card.svg"}},
    {"name": "Blank", "ui": {}, "image": {}},
    {"name": "Caption", "ui": {}, "text": {"text": "Spain"}}
  ]})");
  struct Case {
    const char* line;
    const char* why;  // nullptr: the line holds
  };
  const Case cases[] = {
      {"expect-sprite Flag sprites/flag.svg", nullptr},
      {"expect-sprite Plate sprites/plate.svg", nullptr},
      {"expect-sprite Both sprites/flag.svg", nullptr},  // the UI image is what the screen shows
      {"expect-sprite Flag sprites/plate.svg", "\"Flag\" shows \"sprites/flag.svg\""},
      {"expect-sprite Both sprites/card.svg", "shows \"sprites/flag.svg\""},
      {"expect-sprite Blank sprites/flag.svg", "shows \"\""},
      {"expect-sprite Caption sprites/flag.svg", "has no image or sprite"},
      {"expect-sprite Nobody sprites/flag.svg", "no object \"Nobody\""},
  };
  for (const Case& c : cases) {
    // A case without a reason must exit with 0, one with a reason with 1.
    EXPECT_EQ(Run(c.line), c.why ? 1 : 0) << c.line << " -> " << err.str();
    if (c.why) {
      EXPECT_NE(err.str().find(c.why), std::string::npos) << c.line << " -> " << err.str();
    }
  }
  // A picture changed during play is seen on the next check.
  f.engine->Find("Flag")->GetComponent<Image>()->sprite = Sprite{"sprites/card.svg"};
  // No frame runs between the change and this check, so the line has to read the component itself
  // and not what was last drawn.
  EXPECT_EQ(Run("expect-sprite Flag sprites/card.svg"), 0) << err.str();
}

TEST_F(ScriptTest, ClicksKeysTouchesAndSlidersWorkTheControls) {
  // Each click on Add is worth 2, so the label counts them: the click makes 2, Space makes 4, the
  // two overlapping fingers make 6 since only the first is on the button, and press with release
  // makes 8.
  const int rc = Run(
      "click Add\n"
      "expect-text Label Count 2\n"
      "key Space down\n"
      "key Space up\n"
      "expect-text Label Count 4\n"
      // the Add button covers the bottom-left quarter of the screen
      "touch 1 down 0.1 0.9\n"
      "touch 2 down 0.5 0.5\n"
      "touch 1 up 0.12 0.88\n"
      "touch 2 up 0.5 0.5\n"
      "expect-text Label Count 6\n"
      "press Add\n"
      "frames 3\n"
      "release Add\n"
      "expect-text Label Count 8\n"
      "slide Volume 7.5\n");
  EXPECT_EQ(rc, 0) << err.str();
  // slide takes a value in the slider's own units, here 0 to 10, and not a fraction of its length.
  EXPECT_FLOAT_EQ(f.engine->Find("Volume")->GetComponent<Slider>()->value(), 7.5f);
  // The 5 are the click's 2 and the 3 that the frames line asks for. Keys, touches and the slide
  // add none.
  EXPECT_EQ(runner->frames(), 5) << "a click takes two frames, press and release none";
}

TEST_F(ScriptTest, WaitCountsSimulatedSecondsWhateverTheTimeScale) {
  struct Case {
    float timeScale;
    int fps;
    const char* wait;
    long frames;
  };
  // The frame count is seconds times fps: 1 x 60 = 60, 2 x 30 = 60, 0.5 x 60 = 30. At time scale 0
  // the game's clock stands still, so a wait measured on that clock would never end.
  const Case cases[] = {{1, 60, "1", 60}, {0, 60, "1", 60}, {0.5f, 30, "2", 60}, {1, 60, "0.5", 30}, {1, 60, "0", 0}};
  for (const Case& c : cases) {
    // The engine is shared by all the cases and keeps its scale, so each case sets its own.
    f.engine->time().SetTimeScale(c.timeScale);
    EXPECT_EQ(Run(std::string("wait ") + c.wait, c.fps), 0);
    EXPECT_EQ(runner->frames(), c.frames) << "wait " << c.wait << " at " << c.fps << " fps, scale " << c.timeScale;
  }
}

TEST_F(ScriptTest, DumpPrintsOneLineOfJsonAboutTheScene) {
  // The three frames bring the scene time to 3/60 = 0.05 and give gravity time to set Ball moving,
  // which the velocity check below needs.
  ASSERT_EQ(Run("frames 3\ndump\n"), 0) << err.str();
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  const auto j = nlohmann::json::parse(text);
  EXPECT_EQ(j["scene"], "Pitch");
  EXPECT_NEAR(j["time"].get<double>(), 3.0 / 60, 1e-6);
  EXPECT_EQ(j["timeScale"], 1.0);
  // Looked up by name, so the order in which the dump lists objects does not matter here.
  std::map<std::string, nlohmann::json> byName;
  for (const auto& o : j["objects"]) byName[o["name"]] = o;
  EXPECT_EQ(byName["Label"]["text"], "Hello there");
  EXPECT_EQ(byName["Hidden"]["active"], false);
  // An image without a sprite keeps the key with an empty string; a missing key would read as null
  // and fail this.
  EXPECT_EQ(byName["Add"]["sprite"], "");
  // The scene gives x and y, but the dump writes all three coordinates.
  EXPECT_EQ(byName["Ball"]["position"].size(), 3u);
  EXPECT_LT(byName["Ball"]["velocity"][1].get<double>(), 0) << "falling";
  EXPECT_FALSE(byName["Label"].contains("velocity"));
}

TEST_F(ScriptTest, DumpShowsEachObjectsWorldRotation) {
  f.Load("Turned", R"({"objects": [
    {"name": "Still"},
    {"name": "Arm", "rotation": 30, "children": [{"name": "Hand", "rotation": 15, "position": [1, 0]}]}
  ]})");
  // A negative angle shows that the dump keeps the sign: the check below wants -90 and would fail
  // on 270.
  f.engine->Find("Still")->SetRotation(-90);
  ASSERT_EQ(Run("dump\n"), 0) << err.str();
  const auto j = nlohmann::json::parse(out.str());
  std::map<std::string, double> turn;
  // at() throws when a key is missing, so an object dumped without its rotation fails the test.
  for (const auto& o : j["objects"]) turn[o.at("name")] = o.at("rotation").get<double>();
  EXPECT_NEAR(turn["Still"], -90, 1e-4);
  EXPECT_NEAR(turn["Arm"], 30, 1e-4);
  EXPECT_NEAR(turn["Hand"], 45, 1e-4) << "the world rotation: its own and its parent's";
}

TEST_F(ScriptTest, DumpShowsComponentsCollidersAndSounds) {
  f.Asset("sounds/crowd.wav");
  f.Asset("sounds/bell.wav");
  // Post has one collider switched off and one on, to show that each component reports its own
  // state. Board leaves its label out, and only Crowd starts its sound by itself.
  f.Load("Rules", R"({"objects": [
    {"name": "Board", "components": [{"class": "Tally", "enabled": false}]},
    {"name": "Zone", "colliders": [{"shape": "box", "trigger": true}]},
    {"name": "Post", "colliders": [{"shape": "circle", "enabled": false}, {"shape": "box"}]},
    {"name": "Asleep", "active": false, "colliders": [{"shape": "box"}]},
    {"name": "Crowd", "sound": {"clip": "sounds/crowd.wav", "loop": true, "playOnStart": true}},
    {"name": "Bell", "sound": {"clip": "sounds/bell.wav"}}
  ]})");
  SoundSource* bell = f.engine->Find("Bell")->GetComponent<SoundSource>();
  // Both starts come before the script's frame, so the dump must show a count of 2 for a sound
  // that has already ended.
  bell->Play();
  bell->Play();
  ASSERT_EQ(Run("frames 1\ndump\n"), 0) << err.str();
  const auto j = nlohmann::json::parse(out.str());
  std::map<std::string, nlohmann::json> byName;
  std::map<std::string, nlohmann::json> fieldsOf;
  // Taken by copy, because j is const and the fields are erased from each component below.
  for (auto o : j["objects"]) {
    // Field values are checked apart from the state keys.
    for (auto& c : o["components"]) {
      // Two components of one class on the same object share a key and the later one wins, as on
      // Post, so fields are checked only on objects that have one of the class.
      fieldsOf[o["name"].get<std::string>() + "." + c["class"].get<std::string>()] = c["fields"];
      c.erase("fields");
    }
    byName[o["name"]] = o;
  }
  using nlohmann::json;
  // A reference to nothing is written as null, not left out.
  EXPECT_EQ(fieldsOf["Board.Tally"], json::parse(R"({"label": null})"));
  EXPECT_EQ(fieldsOf["Zone.Collider"]["shape"], "box");
  EXPECT_EQ(fieldsOf["Crowd.SoundSource"]["clip"], "sounds/crowd.wav");
  EXPECT_EQ(fieldsOf["Crowd.SoundSource"]["loop"], true);
  // Compared whole, so a state key too many fails as surely as a missing one. That is why the
  // fields were taken out first.
  EXPECT_EQ(byName["Board"]["components"], json::parse(R"([{"class": "Tally", "enabled": false}])"));
  EXPECT_EQ(byName["Zone"]["components"],
            json::parse(R"([{"class": "Collider", "enabled": true, "inWorld": true, "trigger": true}])"));
  EXPECT_EQ(byName["Post"]["components"], json::parse(R"([
    {"class": "Collider", "enabled": false, "inWorld": false, "trigger": false},
    {"class": "Collider", "enabled": true, "inWorld": true, "trigger": false}])"));
  EXPECT_EQ(byName["Asleep"]["components"][0]["inWorld"], false) << "an inactive object's collider is out";
  // enabled is the collider's own switch and stays true here; inWorld also depends on the object
  // being active.
  EXPECT_EQ(byName["Asleep"]["components"][0]["enabled"], true);
  // playOnStart accounts for the single start, and the loop keeps it playing after the frame.
  EXPECT_EQ(byName["Crowd"]["components"],
            json::parse(R"([{"class": "SoundSource", "enabled": true, "playing": true, "playCount": 1}])"));
  EXPECT_EQ(byName["Bell"]["components"][0]["playCount"], 2) << "every start counts, a restart too";
  EXPECT_EQ(byName["Bell"]["components"][0]["playing"], false) << "a silent device ends a one-shot at once";
  EXPECT_EQ(byName["Zone"]["active"], true) << "the keys that were there stay";
  EXPECT_EQ(j["scene"], "Rules");
}

TEST_F(ScriptTest, PreferencesScreenshotsAndQuit) {
  // The last line names a scene that is not loaded and would fail if it were reached. An exit code
  // of 0 therefore shows that quit ends the script there and counts as success.
  const int rc = Run(
      "set-pref Volume float 0.25\n"
      "set-pref Team int 3\n"
      "screenshot round/one.png\n"
      "quit\n"
      "expect-scene Somewhere else\n");
  EXPECT_EQ(rc, 0) << err.str();
  EXPECT_FLOAT_EQ(f.engine->prefs().GetFloat("Volume", 0), 0.25f);
  EXPECT_EQ(f.engine->prefs().GetInt("Team", 0), 3);
  // The test never creates the round folder, so taking the screenshot has to.
  EXPECT_TRUE(std::filesystem::exists(f.dir.path() / "shots" / "round" / "one.png"));
}

TEST_F(ScriptTest, LinesAfterTheGameQuitFail) {
  EXPECT_EQ(Run("click Exit\n"), 0) << "quitting is what the click was for";
  // The engine is still the one that quit in the script before, so even the first line is refused.
  // After a click that quits, further lines are failures, unlike those after the quit command.
  EXPECT_EQ(Run("frames 1\nexpect-scene Pitch\n"), 1);
  EXPECT_NE(err.str().find("line 1: frames 1: the game has quit"), std::string::npos) << err.str();
}

TEST(DemoScript, ClickingTheDemoButtonCountsAndTheScreenshotShowsIt) {
  test::ScratchDir shots;
  Engine engine(test::QuietConfig(test::BuiltAssets()));
  // Registered before the load, since the scene names these components.
  RegisterDemoComponents(engine.registry());
  ASSERT_TRUE(engine.LoadSceneNow("Demo")) << engine.log().lines().back();
  HeadlessBackend backend(60);
  std::ostringstream out, err;
  ScriptRunner runner(engine, backend, backend.input(), {60, shots.path()}, out, err);
  // The click and the Space key both reach the same counter, giving 1 and then 2. The slide has
  // two effects to check: the label turns 0.5 into 50%, and the engine's master volume is read
  // after the run.
  const int rc = runner.Run(
      "expect-text CounterLabel Clicks: 0\n"
      "click ClickButton\n"
      "key Space down\n"
      "key Space up\n"
      "expect-text CounterLabel Clicks: 2\n"
      "slide VolumeSlider 0.5\n"
      "expect-text VolumeLabel Volume 50%\n"
      "screenshot demo.png\n");
  EXPECT_EQ(rc, 0) << err.str();
  EXPECT_FLOAT_EQ(engine.audio().masterVolume(), 0.5f);
  // Decoded again instead of only looked for, so a file that is empty or not a picture fails too.
  SDL_Surface* png = IMG_Load((shots.path() / "demo.png").string().c_str());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  EXPECT_EQ(png->w, 1920);
  EXPECT_EQ(png->h, 1080);
  SDL_FreeSurface(png);
}

}  // namespace
}  // namespace kick
