// The kickabout executable: command line, back end, component registration,
// first scene, frame loop.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/register.h"
#include "platform/engine.h"
#include "platform/prefs.h"

namespace {

int Run(const kick::Options& opt) {
  kick::EngineConfig cfg;
  cfg.assetRoot = opt.assets.empty() ? kick::AssetStore::DefaultRoot() : std::filesystem::path(opt.assets);
  kick::Log bootLog;
  cfg.prefsFile = opt.prefs.empty() ? kick::PrefStore::DefaultFile([&](std::string_view l) { bootLog.Line(l); })
                                    : std::filesystem::path(opt.prefs);
  if (opt.seed) {
    cfg.seed = *opt.seed;
    cfg.seeded = true;
  }
  kick::Engine engine(cfg);
  kick::RegisterGameComponents(engine.registry());
  if (!engine.LoadSceneNow(opt.scene)) return 1;

  const float dt = 1.0f / static_cast<float>(opt.fps);
  long frame = 0;
  double elapsed = 0;
  while (!engine.quitRequested()) {
    if (opt.frames && frame >= *opt.frames) break;
    if (opt.seconds && elapsed + 1e-9 >= *opt.seconds) break;
    engine.Frame(dt);
    ++frame;
    elapsed += dt;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
  return Run(*opt);
}
