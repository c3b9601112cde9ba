// The shared template files that ship with the game. A scene only checks the
// templates it copies, so a building block no screen uses yet (or one the build
// forgot to copy) would break the first screen that reaches for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/register.h"
#include "platform/scene_file.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

TEST(ShippedTemplates, EveryTemplateOfEverySharedFileBuildsTwiceInOneScene) {
  const auto source = std::filesystem::path(KICKABOUT_SOURCE_DIR) / "assets" / "templates";
  Engine engine(QuietConfig(BuiltAssets()));
  RegisterGameComponents(engine.registry());
  SceneLoader loader(engine);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    const std::string rel = "templates/" + entry.path().filename().string();
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const auto shared = nlohmann::json::parse(text.str());

    // Two copies of each, so names that "${name}" should make unique would clash.
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& t : shared.value("templates", nlohmann::json::array())) {
      const std::string name = t.at("name").get<std::string>();
      objects.push_back({{"copy", name}, {"name", name + "One"}});
      objects.push_back({{"copy", name}, {"name", name + "Two"}});
    }
    ASSERT_FALSE(objects.empty()) << rel << " holds no templates";
    const nlohmann::json scene = {{"include", {rel}}, {"objects", objects}};

    // Read from the built assets: a file the build does not copy fails here.
    std::string error;
    const auto built = loader.BuildFromText("Shipped", "scenes/Shipped.json", scene.dump(), &error);
    ASSERT_TRUE(built) << rel << ": " << error;
    EXPECT_GE(built->objects.size(), objects.size()) << rel;
  }
  EXPECT_GT(files, 0) << "no shared template files in " << source;
}

}  // namespace
}  // namespace kick::test
