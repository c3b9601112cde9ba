// A scene file loaded the way the game loads one (compose, checks, build, the
// game's components attached), then 30 frames of it, so that physics and the
// game's hooks see whatever shapes and values got through the checks.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/register.h"
#include "platform/engine.h"
#include "demo/demo.h"

namespace fs = std::filesystem;

namespace {

// An asset root of its own whose sprites, sounds and shared templates are the
// game's built ones, and whose scenes/ folder holds only the input.
fs::path AssetRoot() {
  static const fs::path root = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path r = base / ("kickabout-fuzz-scene-" + std::to_string(::getpid()));
    fs::remove_all(r, ec);
    fs::create_directories(r / "scenes", ec);
    for (const auto& entry : fs::directory_iterator(KICKABOUT_FUZZ_ASSETS, ec)) {
      if (entry.path().filename() == "scenes" || !entry.is_directory()) continue;
      fs::create_directory_symlink(entry.path(), r / entry.path().filename(), ec);
    }
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = AssetRoot();
  {
    std::ofstream out(root / "scenes" / "Fuzz.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kick::EngineConfig config;
  config.assetRoot = root;
  config.seed = 1;
  config.seeded = true;
  config.echoLog = false;
  kick::Engine engine(config);
  kick::RegisterGameComponents(engine.registry());
  kick::RegisterDemoComponents(engine.registry());
  if (!engine.LoadSceneNow("Fuzz")) return 0;
  for (int frame = 0; frame < 30; ++frame) engine.Frame(1.0f / 60.0f);
  return 0;
}
