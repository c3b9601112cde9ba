// A scene file loaded the way the game loads one, then a few frames of it drawn
// with SDL's software renderer at a small size: every value the loader lets
// through reaches the drawer, its pictures, texts and conversions to pixels.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <SDL.h>
#include <unistd.h>

#include "app/register.h"
#include "platform/engine.h"
#include "platform/layout.h"
#include "platform/sdl/backends.h"
#include "demo/demo.h"
#include "platform/sdl/drawer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 160, kHeight = 90;

// An asset root of its own whose sprites, sounds and shared templates are the
// game's built ones, and whose scenes/ folder holds only the input.
fs::path AssetRoot() {
  static const fs::path root = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path r = base / ("kickabout-fuzz-draw-" + std::to_string(::getpid()));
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

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kick::SdlLibraries libs;
  if (!libs.ok()) return 0;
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
  std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return 0;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
  if (!renderer) return 0;
  kick::SceneDrawer drawer(renderer.get(), engine.assets(), engine.log());
  const kick::Screen screen = kick::Screen::ForPixels(kWidth, kHeight);
  for (int frame = 0; frame < 4; ++frame) {
    engine.Frame(1.0f / 60.0f);
    drawer.Draw(engine, screen);
    SDL_RenderPresent(renderer.get());
  }
  return 0;
}
