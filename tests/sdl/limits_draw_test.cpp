// The drawer on every value the loader lets through, and beyond (values set
// while the game runs are not checked at load): no conversion overflows, no
// picture is asked for far beyond the screen. And screenshots that stay in
// their folder whatever links are planted in it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/object.h"
#include "platform/script.h"
#include "platform/sdl/backends.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

namespace fs = std::filesystem;

// Loads small scenes from a scratch folder, draws them through HeadlessBackend, and judges the
// result by what Screenshot returns and what is left on disk. The first test draws one scene as
// loaded, then overwrites fields straight on the live objects and draws it again; it passes when
// every Screenshot succeeds, and no pixel is compared. The other two plant symlinks in a
// screenshot folder before a picture is saved, once through the backend and once through a script,
// then check that nothing reached the links' targets.
std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LimitsScene {
  test::SceneFixture f;
  LimitsScene() {
    f.dir.Write("sprites/sq.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                                  R"(<rect width="8" height="8" fill="#0f0"/></svg>)");
    fs::create_directories(f.dir.path() / "fonts");
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
      fs::copy_file(test::BuiltAssets() / "fonts" / font, f.dir.path() / "fonts" / font);
    // Makes 64 lines, "x" and 63 more. The doubled backslash leaves a backslash and an n in the
    // JSON text, which its parser turns into a line break; a raw line break inside a JSON string
    // would not be valid.
    std::string lines = "x";
    for (int i = 1; i < 64; ++i) lines += "\\nline";
    f.Load("Edge", R"({"objects": [
      {"name": "Turned", "rotation": 35999, "sprite": {"image": "sprites/sq.svg", "size": [40, 40], "flipX": true}},
      {"name": "Wide", "position": [0, 2], "sprite": {"image": "sprites/sq.svg", "size": [-40, 40]}},
      {"name": "Panel", "ui": {"size": [8192, 8192], "offset": [-8192, 8192], "inset": -8192},
       "image": {"sprite": "sprites/sq.svg", "fit": "cover"}},
      {"name": "Label", "ui": {"size": [400, 100]},
       "text": {"text": ")" + lines + R"(", "size": 512, "outline": 32}}]})");
  }
};

TEST(DrawLimits, ValuesAtTheBoundsAndBeyondDrawWithoutOverflow) {
  LimitsScene s;
  HeadlessBackend backend(60, 192, 108);
  std::string error;
  ASSERT_TRUE(backend.Screenshot(*s.f.engine, s.f.dir.path() / "edge.png", &error)) << error;

  // Beyond every bound, as game code might set them.
  GameObject* turned = s.f.engine->Find("Turned");
  turned->SetRotation(1e12f);
  turned->GetComponent<SpriteRenderer>()->size = {2e7f, 1e30f};
  // Close to the largest float, about 3.4e38, so even doubling it gives infinity.
  s.f.engine->Find("Wide")->SetPosition({-3e38f, 3e38f, 0});
  auto& layout = *s.f.engine->Find("Panel")->ui();
  // 2147483648 is 2^31, one more than a 32-bit int holds. The reference matters: a copy of the
  // layout would leave the panel as it was.
  layout.size = {2147483648.0f, 1e30f};
  layout.inset = -3e38f;
  Text* label = s.f.engine->Find("Label")->GetComponent<Text>();
  label->outline = 10000;
  label->fontSize = 1e30f;
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "line\n";
  label->SetText(many);
  for (int frame = 0; frame < 3; ++frame) {
    s.f.engine->Frame(1.0f / 60);
    ASSERT_TRUE(backend.Screenshot(*s.f.engine, s.f.dir.path() / "beyond.png", &error)) << error;
  }
}

TEST(ScreenshotFolder, ALinkPlantedAtTheTemporaryNameIsReplacedNotFollowed) {
  test::ScratchDir dir;
  const fs::path victim = dir.Write("victim.txt", "keep me");
  const fs::path shots = dir.path() / "shots";
  fs::create_directories(shots);
  // Opening this name for writing in the plain way would follow the link and empty victim.txt.
  fs::create_symlink(victim, shots / "last-frame.png.part");
  fs::create_symlink(victim, shots / "last-frame.png");
  test::SceneFixture f;
  f.Load("Empty", R"({"objects": []})");
  HeadlessBackend backend(60, 32, 18);
  std::string error;
  ASSERT_TRUE(backend.Screenshot(*f.engine, shots / "last-frame.png", &error)) << error;
  EXPECT_EQ(FileText(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(shots / "last-frame.png")) << "the picture replaces the link";
  // A PNG begins with the byte 0x89 and then the letters "PNG", so the letters are bytes 1 to 3.
  EXPECT_EQ(FileText(shots / "last-frame.png").substr(1, 3), "PNG");
  // symlink_status looks at the link itself; exists on the bare path would follow it and miss one
  // that dangles.
  EXPECT_FALSE(fs::exists(fs::symlink_status(shots / "last-frame.png.part")));
}

TEST(ScreenshotFolder, AScriptRefusesASubfolderThatIsALink) {
  test::ScratchDir dir;
  const fs::path outside = dir.path() / "outside";
  const fs::path shots = dir.path() / "shots";
  fs::create_directories(outside);
  fs::create_directories(shots);
  fs::create_directory_symlink(outside, shots / "sub");
  test::SceneFixture f;
  f.Load("Empty", R"({"objects": []})");
  HeadlessBackend backend(60, 32, 18);
  std::ostringstream out, err;
  ScriptRunner runner(*f.engine, backend, backend.input(), ScriptConfig{60, shots}, out, err);
  EXPECT_NE(runner.Run("screenshot sub/shot.png\n"), 0);
  EXPECT_NE(err.str().find("is a link"), std::string::npos) << err.str();
  EXPECT_TRUE(fs::is_empty(outside));
  // A second runner with its own streams shows that the link was the reason for the refusal: a
  // plain subfolder is accepted, though "real" does not exist beforehand.
  std::ostringstream out2, err2;
  ScriptRunner inside(*f.engine, backend, backend.input(), ScriptConfig{60, shots}, out2, err2);
  EXPECT_EQ(inside.Run("screenshot real/shot.png\n"), 0) << err2.str();
  EXPECT_TRUE(fs::exists(shots / "real" / "shot.png"));
}

}  // namespace
}  // namespace kick
