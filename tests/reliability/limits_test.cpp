// What a scene, an included file or a picture may ask of the game: every drawn
// value within its bound, every file read a regular file of a bounded size,
// template copies bounded by what they expand to, one body an object. Beyond
// any of them the load fails in one line naming the object and the field, and
// the scene that was there plays on.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/file_read.h"
#include "platform/json_read.h"
#include "platform/limits.h"
#include "platform/script.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

namespace fs = std::filesystem;

// One object named "Thing" with `body` as its keys.
std::string OneObject(const std::string& body) {
  return R"({"objects": [{"name": "Thing", )" + body + "}]}";
}

// Loads `text` as scene "Limit" over a scene that loaded fine; the one line
// it logged, or "" when it loaded.
std::string LoadFailure(SceneFixture& f, const std::string& text) {
  f.dir.Write("scenes/Limit.json", text);
  const std::size_t before = f.engine->log().lines().size();
  if (f.engine->LoadSceneNow("Limit")) return "";
  const auto& lines = f.engine->log().lines();
  EXPECT_EQ(lines.size(), before + 1) << "one line";
  EXPECT_EQ(f.engine->activeScene(), "Start") << "the scene that was there stays";
  return lines.empty() ? "(no line)" : lines.back();
}

// A scene of its own to stay while others fail.
struct StartedFixture : SceneFixture {
  StartedFixture() {
    Asset("sprites/a.svg");
    Load("Start", R"({"objects": [{"name": "Keeper"}]})");
  }
};

std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += i ? "\nx" : "x";
  return text;
}

TEST(SceneLimits, EveryDrawnValueBeyondItsBoundFailsTheLoadNamingObjectAndField) {
  struct Case {
    const char* what;
    std::string body;
    const char* field;
  };
  const std::string ui = R"("ui": {"size": [100, 100]}, )";
  const Case cases[] = {
      {"rotation of 1e12", R"("rotation": 1e12)", "\"rotation\""},
      {"rotation NaN-like huge", R"("rotation": -3e38)", "\"rotation\""},
      {"sprite 2e7 units wide", R"("sprite": {"image": "sprites/a.svg", "size": [2e7, 1]})", "\"sprite.size\""},
      {"sprite 300 x 300 units", R"("sprite": {"image": "sprites/a.svg", "size": [300, 300]})", "\"sprite.size\""},
      {"UI element 2^31 px", R"("ui": {"size": [2147483648, 10]})", "\"ui.size\""},
      {"inset of -3e38", R"("ui": {"inset": -3e38})", "\"ui.inset\""},
      {"offset far away", R"("ui": {"offset": [0, 1e9]})", "\"ui.offset\""},
      {"anchor far outside", R"("ui": {"anchor": [1e6, 0]})", "\"ui.anchor\""},
      {"text outline of 10000", ui + R"("text": {"text": "a", "outline": 10000})", "\"text.outline\""},
      {"font size of 1e9", ui + R"("text": {"text": "a", "size": 1e9})", "\"text.size\""},
      {"negative font size", ui + R"("text": {"text": "a", "size": -4})", "\"text.size\""},
      {"20,000-line text", ui + R"("text": {"text": ")" + Lines(20000) + R"("})", "\"text.text\""},
      {"text of 5000 bytes", ui + R"("text": {"text": ")" + std::string(5000, 'x') + R"("})", "\"text.text\""},
  };
  for (const Case& c : cases) {
    StartedFixture f;
    std::string body = c.body;
    // JSON strings carry a line break as \n.
    for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 2)) body.replace(at, 1, "\\n");
    const std::string line = LoadFailure(f, OneObject(body));
    EXPECT_NE(line.find("object \"Thing\""), std::string::npos) << c.what << ": " << line;
    EXPECT_NE(line.find(c.field), std::string::npos) << c.what << ": " << line;
  }
}

TEST(SceneLimits, ValuesAtTheirBoundsLoad) {
  StartedFixture f;
  std::string text = Lines(static_cast<int>(limits::kMaxTextLines));
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.replace(at, 1, "\\n");
  const std::string scene = R"({"objects": [
    {"name": "Turned", "rotation": -36000, "sprite": {"image": "sprites/a.svg", "size": [40, -40]}},
    {"name": "Panel", "ui": {"size": [8192, -8192], "offset": [-8192, 8192], "inset": -8192, "anchor": [16, -16]},
     "text": {"text": ")" + text + R"(", "size": 512, "outline": 32}}]})";
  EXPECT_EQ(LoadFailure(f, scene), "");
}

TEST(SceneLimits, OneBodyPerObjectAndABoundedNumberOfComponents) {
  StartedFixture f;
  const std::string twoBodies = LoadFailure(f, OneObject(R"("body": {}, "components": [{"class": "Body"}])"));
  EXPECT_NE(twoBodies.find("at most one Body"), std::string::npos) << twoBodies;
  EXPECT_NE(twoBodies.find("object \"Thing\""), std::string::npos) << twoBodies;

  std::string many;
  for (std::size_t i = 0; i <= limits::kMaxComponentsPerObject; ++i) many += std::string(i ? "," : "") + R"({"class": "Collider"})";
  const std::string tooMany = LoadFailure(f, OneObject(R"("components": [)" + many + "]"));
  EXPECT_NE(tooMany.find("at most " + std::to_string(limits::kMaxComponentsPerObject) + " components"),
            std::string::npos)
      << tooMany;

  // A million bodies stop at the second: the load does not build them all.
  std::string bodies;
  for (int i = 0; i < 200000; ++i) bodies += std::string(i ? "," : "") + R"({"class": "Body"})";
  EXPECT_NE(LoadFailure(f, OneObject(R"("components": [)" + bodies + "]")).find("at most one Body"), std::string::npos);
}

TEST(SceneLimits, TemplateCopiesAreBoundedByWhatTheyExpandTo) {
  StartedFixture f;
  // 2000 copies of a template carrying a 1 MB tag would be 2 GB of scene.
  std::string copies;
  for (int i = 0; i < 2000; ++i) copies += std::string(i ? "," : "") + R"({"copy": "Big", "name": "B)" + std::to_string(i) + "\"}";
  const std::string scene = R"({"templates": [{"name": "Big", "tag": ")" + std::string(1 << 20, 't') +
                            R"("}], "objects": [)" + copies + "]}";
  const std::string line = LoadFailure(f, scene);
  EXPECT_NE(line.find("more than 32 MiB"), std::string::npos) << line.substr(0, 300);
}

TEST(SceneLimits, PicturesStatingTooLargeASizeFailTheLoad) {
  StartedFixture f;
  // A PNG header promising 16000 x 16000, with nothing after it.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t v : {16000u, 16000u})
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((v >> shift) & 0xff));
  png += std::string("\x08\x06\0\0\0", 5);
  f.dir.Write("sprites/huge.png", png);
  const std::string line = LoadFailure(f, OneObject(R"("sprite": {"image": "sprites/huge.png"})"));
  EXPECT_NE(line.find("16000x16000"), std::string::npos) << line;
  EXPECT_NE(line.find("\"sprite.image\""), std::string::npos) << line;
  EXPECT_TRUE(ImageHeaderProblem(png));
  EXPECT_FALSE(ImageHeaderProblem(png.substr(0, 20))) << "cut short of its header: for the decoder to refuse";

  std::string circles = "<svg width='4' height='4'>";
  for (std::size_t i = 0; i < limits::kMaxSvgElements; ++i) circles += "<circle r='1'/>";
  EXPECT_TRUE(SvgProblem(circles + "</svg>")) << "200,000 circles are refused before SDL_image sees them";
  EXPECT_FALSE(SvgProblem("<svg width='4' height='4'><circle r='1'/></svg>"));
}

TEST(SceneLimits, AConcavePolygonFailsItsLoadAndAConvexOneInAnyOrderLoads) {
  StartedFixture f;
  const std::string dent = LoadFailure(f, OneObject(
      R"("body": {}, "colliders": [{"shape": "polygon", "points": [[0, 0], [2, 0], [1, 0.5], [2, 2], [0, 2]]}])"));
  EXPECT_NE(dent.find("\"colliders[0].points[2]\""), std::string::npos) << dent;
  EXPECT_NE(dent.find("convex"), std::string::npos) << dent;
  // The same corners of a square in a crossing order are still that square.
  EXPECT_EQ(LoadFailure(f, OneObject(
                R"("body": {}, "colliders": [{"shape": "polygon", "points": [[0, 0], [2, 2], [2, 0], [0, 2]]}])")),
            "");
}

// An allocation that fails in the middle of a load fails that load, in one
// line; a file that would take a parse tree beyond bounds is refused before it
// is parsed (the parser's tree needs memory even to be let go of).
class Hungry : public Component {
 public:
  KICK_COMPONENT(Hungry);
  void VisitFields(FieldVisitor&) override { throw std::bad_alloc(); }
};

TEST(SceneLimits, RunningOutOfMemoryInALoadFailsThatLoad) {
  StartedFixture f;
  f.engine->registry().Register<Hungry>();
  const std::string line = LoadFailure(f, OneObject(R"("components": [{"class": "Hungry"}])"));
  EXPECT_NE(line.find("bad_alloc"), std::string::npos) << line;

  std::string numbers = "[0";
  for (std::size_t i = 0; i < kMaxJsonValues; ++i) numbers += ",0";
  std::string error;
  EXPECT_FALSE(ParseJson(numbers + "]", &error));
  EXPECT_EQ(error, "more than 1000000 values");
  EXPECT_TRUE(ParseJson(R"({"a": [1, "x,y,[{", {"b": 2}]})", &error)) << "commas and brackets in strings are not values";
}

// ------------------------------------------------------------------ bounded reads

TEST(BoundedReads, AFifoADeviceOrAFolderIsOneLineAndNeverBlocks) {
  StartedFixture f;
  const fs::path scenes = f.dir.path() / "scenes";
  ASSERT_EQ(::mkfifo((scenes / "Fifo.json").c_str(), 0644), 0);
  fs::create_directory_symlink("/dev", scenes / "dev");
  fs::create_symlink("/dev/zero", scenes / "Zero.json");
  fs::create_directory(scenes / "Folder.json");
  for (const char* name : {"Fifo", "Zero", "Folder"}) {
    const std::size_t before = f.engine->log().lines().size();
    EXPECT_FALSE(f.engine->LoadSceneNow(name)) << name;
    ASSERT_EQ(f.engine->log().lines().size(), before + 1) << name;
    EXPECT_NE(f.engine->log().lines().back().find("not a regular file"), std::string::npos)
        << f.engine->log().lines().back();
    EXPECT_EQ(f.engine->activeScene(), "Start");
  }
  // An included file the same, mid-game too.
  ASSERT_EQ(::mkfifo((f.dir.path() / "templates.json").c_str(), 0644), 0);
  const std::string line = LoadFailure(f, R"({"include": ["templates.json"], "objects": []})");
  EXPECT_NE(line.find("a FIFO"), std::string::npos) << line;

  ReadFailure why;
  EXPECT_FALSE(ReadRegularFile("/dev/zero", 1024, &why));
  EXPECT_NE(why.why.find("device"), std::string::npos) << why.why;
  EXPECT_TRUE(why.notRegular);
}

TEST(BoundedReads, EachKindOfFileHasASizeCap) {
  ScratchDir dir;
  const fs::path file = dir.Write("f", std::string(1000, 'x'));
  ReadFailure why;
  EXPECT_EQ(ReadRegularFile(file, 1000, &why).value_or(""), std::string(1000, 'x'));
  EXPECT_FALSE(ReadRegularFile(file, 999, &why));
  EXPECT_EQ(why.why, "larger than 999 bytes");
  EXPECT_EQ(ReadRegularFile(file, 10, nullptr, true).value_or(""), std::string(10, 'x')) << "a head is its first bytes";
  EXPECT_TRUE(ReadRegularFile(dir.path() / "missing", 10, &why) == std::nullopt && why.missing);

  // A scene larger than its cap fails in one line, without being read whole.
  StartedFixture f;
  f.dir.Write("scenes/Huge.json", std::string(limits::kMaxSceneFileBytes + 1, ' '));
  EXPECT_FALSE(f.engine->LoadSceneNow("Huge"));
  EXPECT_NE(f.engine->log().lines().back().find("larger than 16 MiB"), std::string::npos);
}

// ------------------------------------------------------------------ minor items

TEST(JsonReading, ANulByteOrAKeyGivenTwiceIsRefused) {
  struct Case {
    std::string text;
    const char* says;  // nullptr: reads
  };
  const Case cases[] = {
      {std::string("{\"a\": 1}\0garbage", 16), "NUL byte"},
      {std::string("{\"a\": \"x\0y\"}", 12), "NUL byte"},
      {R"({"a": 1, "a": 2})", "appears twice"},
      {R"({"o": {"a": 1, "b": {"a": 2}, "a": 3}})", "appears twice"},
      {R"({"a": 1, "b": {"a": 2}, "c": [{"a": 1}, {"a": 2}]})", nullptr},
      {"\xEF\xBB\xBF{\"a\": 1}", nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto doc = ParseJson(c.text, &error);
    if (c.says) {
      EXPECT_FALSE(doc) << c.text;
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    } else {
      EXPECT_TRUE(doc) << c.text << ": " << error;
    }
  }
}

TEST(ScriptReading, AByteOrderMarkIsNotPartOfTheFirstCommand) {
  const ParsedScript parsed = ParseScript("\xEF\xBB\xBFwait 1\nwait 2\n");
  ASSERT_FALSE(parsed.error) << parsed.error->Message();
  EXPECT_EQ(parsed.steps.size(), 2u);
}

}  // namespace
}  // namespace kick::test
