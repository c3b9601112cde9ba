// Damaged scene files, missing or wrong assets and broken preference files: one
// clear line naming the file (and the object and field where there is one),
// never a crash, and the game starts and goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/register.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game's built assets with a scenes/ folder of its own, free to damage.
struct GameCopy {
  ScratchDir dir;
  std::unique_ptr<Engine> engine;
  explicit GameCopy(fs::path prefsFile = {}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(BuiltAssets())) {
      const fs::path name = entry.path().filename();
      if (name == "scenes") {
        fs::copy(entry.path(), dir.path() / name, fs::copy_options::recursive);
      } else if (entry.is_directory()) {
        fs::create_directory_symlink(entry.path(), dir.path() / name, ec);
      }
    }
    EngineConfig config = QuietConfig(dir.path());
    config.prefsFile = std::move(prefsFile);
    engine = std::make_unique<Engine>(config);
    RegisterGameComponents(engine->registry());
  }
  fs::path Scene(const std::string& name) const { return dir.path() / "scenes" / (name + ".json"); }
  // Loads `name` after `text` replaced its file; the log lines it added.
  std::vector<std::string> TryLoad(const std::string& name, const std::string& text, bool* loaded) {
    std::ofstream(Scene(name), std::ios::binary | std::ios::trunc) << text;
    const std::size_t before = engine->log().lines().size();
    *loaded = engine->LoadSceneNow(name);
    const auto& lines = engine->log().lines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
  }
};

std::vector<std::string> ShippedScenes() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(BuiltAssets() / "scenes")) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DamagedScenes, EveryShippedSceneCutShortIsOneLineNamingItsFileAndTheSceneStays) {
  GameCopy game;
  ASSERT_TRUE(game.engine->LoadSceneNow("Menu"));
  const std::vector<std::string> scenes = ShippedScenes();
  ASSERT_GE(scenes.size(), 5u);
  for (const std::string& name : scenes) {
    std::string whole = ReadBytes(game.Scene(name));
    while (!whole.empty() && std::isspace(static_cast<unsigned char>(whole.back()))) whole.pop_back();
    ASSERT_FALSE(whole.empty()) << name;
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, whole.size() / 4, whole.size() / 2,
                                  whole.size() * 3 / 4, whole.size() - 1}) {
      bool loaded = true;
      const std::vector<std::string> lines = game.TryLoad(name, whole.substr(0, cut), &loaded);
      EXPECT_FALSE(loaded) << name << " cut at " << cut;
      ASSERT_EQ(lines.size(), 1u) << name << " cut at " << cut;
      EXPECT_NE(lines[0].find(name + ".json"), std::string::npos) << lines[0];
      EXPECT_EQ(game.engine->activeScene(), "Menu");
    }
    std::ofstream(game.Scene(name), std::ios::binary | std::ios::trunc) << whole;
  }
  RunFrames(*game.engine, 30);
  ASSERT_TRUE(game.engine->LoadSceneNow("Game")) << "the restored files load again";
  RunFrames(*game.engine, 30);
}

struct AssetFault {
  const char* name;
  const char* scene;
  const char* from;  // a reference in the scene...
  const char* to;    // ...turned into this
  const char* named; // what the message must name beside the file
};

void PrintTo(const AssetFault& c, std::ostream* os) { *os << c.name; }

class BadAssets : public ::testing::TestWithParam<AssetFault> {};

TEST_P(BadAssets, AreOneLineNamingFileObjectAndFieldAndTheGameGoesOn) {
  const AssetFault& fault = GetParam();
  GameCopy game;
  ASSERT_TRUE(game.engine->LoadSceneNow("Menu"));
  std::string text = ReadBytes(game.Scene(fault.scene));
  const std::size_t at = text.find(fault.from);
  ASSERT_NE(at, std::string::npos) << fault.from;
  text.replace(at, std::string(fault.from).size(), fault.to);
  bool loaded = true;
  const std::vector<std::string> lines = game.TryLoad(fault.scene, text, &loaded);
  EXPECT_FALSE(loaded);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(std::string(fault.scene) + ".json"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(fault.named), std::string::npos) << lines[0];
  EXPECT_EQ(game.engine->activeScene(), "Menu");
  RunFrames(*game.engine, 30);
}

const AssetFault kAssetFaults[] = {
    {"MissingSprite", "Game", "sprites/ui/scoreboard.svg", "sprites/ui/no-such-board.svg", "no-such-board.svg"},
    {"MissingSound", "Game", "sounds/whistle.wav", "sounds/no-such-whistle.wav", "no-such-whistle.wav"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadAssets, ::testing::ValuesIn(kAssetFaults),
                         [](const ::testing::TestParamInfo<AssetFault>& c) { return std::string(c.param.name); });

// The loader checks that an asset is there; what is inside is the back end's to
// decode (and to refuse in its own line). Without one, the match simply goes on.
// A sound where a picture belongs, or the reverse, is found when the scene loads,
// not first when it is drawn or played: one line naming the file, the object and
// the field, and the scene that was there plays on.
TEST(WrongFormatAssets, FailTheLoadNamingFileObjectAndField) {
  for (const auto& [from, to] : {std::pair{"sprites/ui/scoreboard.svg", "sounds/whistle.wav"},
                                 std::pair{"sounds/whistle.wav", "sprites/ui/scoreboard.svg"}}) {
    GameCopy game;
    ASSERT_TRUE(game.engine->LoadSceneNow("Menu"));
    std::string text = ReadBytes(game.Scene("Game"));
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, std::string(from).size(), to);
    bool loaded = true;
    const std::vector<std::string> lines = game.TryLoad("Game", text, &loaded);
    EXPECT_FALSE(loaded) << from;
    ASSERT_EQ(lines.size(), 1u) << from;
    for (const char* part : {"scenes/Game.json", "object \"", "field \"", to})
      EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
    EXPECT_EQ(game.engine->activeScene(), "Menu");
    RunSeconds(*game.engine, 2.0);
  }
}

struct PrefsFault {
  const char* name;
  std::string bytes;
};

void PrintTo(const PrefsFault& c, std::ostream* os) { *os << c.name; }

class BrokenPrefs : public ::testing::TestWithParam<PrefsFault> {};

// The game starts on any preference file, plays, and keeps what is set.
TEST_P(BrokenPrefs, NeverStopTheGameFromStarting) {
  ScratchDir store;
  const fs::path file = store.path() / "prefs.json";
  std::ofstream(file, std::ios::binary) << GetParam().bytes;
  GameCopy game(file);
  int about_file = 0;
  for (const std::string& line : game.engine->log().lines()) {
    if (line.find(file.string()) != std::string::npos) ++about_file;
  }
  EXPECT_EQ(about_file, 1) << "one line names the file";
  ASSERT_TRUE(game.engine->LoadSceneNow("Menu"));
  RunFrames(*game.engine, 30);
  game.engine->prefs().SetFloat("GameVolume", 0.5f);
  EXPECT_EQ(game.engine->prefs().GetFloat("GameVolume", 1.0f), 0.5f);
  EXPECT_EQ(PrefStore(file, {}).GetFloat("GameVolume", 1.0f), 0.5f) << "a fresh store replaced the broken one";
}

const PrefsFault kPrefsFaults[] = {
    {"WrongTypes", R"({"version": 1, "values": {"GameVolume": "loud", "selectTeam": [3], "skin": {"a": 1}}})"},
    {"HugeNumbers", R"({"version": 1, "values": {"GameVolume": 1e300, "selectTeam": 99999999999999999999}})"},
    {"BeyondADouble", R"({"version": 1, "values": {"GameVolume": 1e999}})"},
    {"DeepNesting", std::string(100000, '[') + std::string(100000, ']')},
    {"CutShort", R"({"version": 1, "values": {"GameVol)"},
    {"NotJson", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)},
    {"WrongVersion", R"({"version": 99, "values": {}})"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BrokenPrefs, ::testing::ValuesIn(kPrefsFaults),
                         [](const ::testing::TestParamInfo<PrefsFault>& c) { return std::string(c.param.name); });

TEST(MissingPrefs, TheGameStartsQuietlyAndTheFirstChoiceCreatesTheFile) {
  ScratchDir store;
  const fs::path file = store.path() / "sub" / "prefs.json";
  fs::create_directories(file.parent_path());
  GameCopy game(file);
  ASSERT_TRUE(game.engine->LoadSceneNow("Menu"));
  RunFrames(*game.engine, 10);
  game.engine->prefs().SetInt("selectTeam", 4);
  EXPECT_EQ(PrefStore(file, {}).GetInt("selectTeam", 0), 4);
}

}  // namespace
}  // namespace kick::test
