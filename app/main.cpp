// The kickabout executable: command line, back end, sound, first scene, then
// the frame loop (or the script runner, which is the loop while a script runs).
#include <SDL.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/register.h"
#include "match/game_controller.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/script.h"
#include "platform/sdl/backends.h"
#include "demo/demo.h"
#include "platform/sdl/game_loop.h"
#include "platform/sdl/mixer_audio.h"

namespace {

kick::EngineConfig MakeConfig(const kick::Options& opt) {
  kick::EngineConfig cfg;
  cfg.assetRoot = opt.assets.empty() ? kick::AssetStore::DefaultRoot() : std::filesystem::path(opt.assets);
  cfg.prefsFile = opt.prefs.empty() ? kick::PrefStore::DefaultFile([](std::string_view l) {
    std::fwrite(l.data(), 1, l.size(), stdout);
    std::fputc('\n', stdout);
  })
                                    : std::filesystem::path(opt.prefs);
  if (opt.seed) {
    cfg.seed = *opt.seed;
    cfg.seeded = true;
  }
  return cfg;
}

/// Exit status when a window was asked for and there is no display to show it on.
constexpr int kNoDisplayExit = 2;

int Run(const kick::Options& opt) {
  // The window comes first: without a display the game stops before it has
  // touched the preference store or loaded anything. The engine is declared
  // first all the same, so the back end (whose drawer uses the engine's assets
  // and log) goes before it.
  std::optional<kick::Engine> engineSlot;
  std::unique_ptr<kick::Backend> backend;
  // The sound device opens beside the window and the first scene; declared
  // after the back end, so its thread is done before the window's video goes.
  std::optional<kick::AudioOpening> audio;
  kick::Input* input = nullptr;
  kick::FramePacing pacing;  // headless: as fast as it goes
  if (opt.headless) {
    audio.emplace(true);
    auto headless = opt.windowGiven ? std::make_unique<kick::HeadlessBackend>(opt.fps, opt.width, opt.height)
                                    : std::make_unique<kick::HeadlessBackend>(opt.fps);
    input = &headless->input();
    backend = std::move(headless);
  } else {
    std::string error;
    bool noDisplay = false;
    kick::WindowConfig windowConfig;
    windowConfig.width = opt.width;
    windowConfig.height = opt.height;
    windowConfig.fullscreen = opt.fullscreen;
    windowConfig.screenshotDir = opt.screenshotDir;
    // ./play names the folder it was started from (F12 pictures only: a run
    // given --screenshot-dir also leaves its last frame there).
    if (const char* dir = std::getenv("KICKABOUT_SCREENSHOT_DIR"); dir && *dir && opt.screenshotDir.empty())
      windowConfig.screenshotDir = dir;
    windowConfig.vsync = opt.vsync;
    windowConfig.onVideoStarted = [&audio] { audio.emplace(false, true); };
    auto window = kick::WindowBackend::Open(windowConfig, &error, &noDisplay);
    if (!window) {
      if (noDisplay) {
        std::fprintf(stderr, "kickabout: %s\n", error.c_str());
        return kNoDisplayExit;
      }
      std::fprintf(stderr, "kickabout: %s (--headless runs without a window)\n", error.c_str());
      return 1;
    }
    input = &window->input();
    pacing = {window->refreshPeriod(), window->vsync()};
    backend = std::move(window);
  }

  kick::Engine& engine = engineSlot.emplace(MakeConfig(opt));
  if (opt.headless) {
    // A run without a window shows no result screen, so the end of a match
    // says how it ended, from the player's side: "EndGame 2 - 1".
    engine.log().AddListener([](std::string_view line) {
      if (line == "EndGame")
        std::printf("EndGame %d - %d\n", static_cast<int>(kick::GameController::number_GoalsLeft),
                    static_cast<int>(kick::GameController::number_GoalsRight));
    });
  }
  kick::RegisterGameComponents(engine.registry());
  kick::RegisterDemoComponents(engine.registry());
  if (!audio) audio.emplace(opt.headless);
  engine.audio().SetDevice(audio->Take(engine.assets(), engine.log()));
  if (!engine.LoadSceneNow(opt.scene)) return 1;

  if (!opt.script.empty()) {
    kick::ScriptRunner runner(engine, *backend, *input, {opt.fps, opt.screenshotDir}, std::cout, std::cerr);
    return runner.RunFile(opt.script);
  }
  kick::GameLoop loop(engine, *backend, {opt.frames, opt.seconds, opt.printCpuFrom}, pacing);
  loop.Run();
  if (opt.printFrames) std::printf("frames: %ld in %.3f s\n", loop.frames(), loop.seconds());
  if (opt.printCpuFrom) std::printf("cpu: %.4f s in %.4f s\n", loop.cpuSeconds(), loop.cpuWallSeconds());
  if (!opt.screenshotDir.empty()) {
    // A run given a screenshot folder leaves its last frame there.
    std::string error;
    std::error_code ec;
    std::filesystem::create_directories(opt.screenshotDir, ec);
    if (!backend->Screenshot(engine, std::filesystem::path(opt.screenshotDir) / "last-frame.png", &error)) {
      std::fprintf(stderr, "kickabout: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Pictures are large blocks that live for a screen or two. glibc would raise
  // its threshold for handing big blocks back to the system to the largest one
  // freed, after which every later picture is carved from a heap that never
  // shrinks: the last screens' pictures stay resident for the whole session.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto opt = kick::ParseOptions(args, &error);
  if (!opt) {
    std::fprintf(stderr, "kickabout: %s\n%s", error.c_str(), kick::UsageText());
    return 2;
  }
  if (opt->help) {
    std::fputs(kick::UsageText(), stdout);
    return 0;
  }
  const int code = Run(*opt);
  if (kick::SdlAudioLeftToExit()) {
    // No sound device opened, and stopping SDL's audio would wait for ALSA's
    // device watcher to wake (up to a tenth of a second) for nothing: the
    // window is gone and the preferences written, so the process just ends.
    SDL_QuitSubSystem(SDL_WasInit(0) & ~SDL_INIT_AUDIO);
    std::fflush(nullptr);
    std::_Exit(code);
  }
  SDL_Quit();
  return code;
}
