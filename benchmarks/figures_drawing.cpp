// What drawing costs: a drawn frame, each scene's first frame and a screenshot.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/figures.h"
#include "platform/engine.h"
#include "platform/layout.h"
#include "platform/object.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/drawer.h"

namespace figures {

namespace {

struct Soft {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  Soft() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~Soft() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

}  // namespace

void DrawnFrame() {
  kick::SdlLibraries libs;
  if (!libs.ok()) {
    std::printf("drawn frame: skipped (%s)\n", libs.error().c_str());
    return;
  }
  auto e = MakeEngine();
  e->LoadSceneNow("Game");
  for (int i = 0; i < 90; ++i) e->Frame(1.0f / 60);
  MovePlayer(*e, 1);
  Soft soft;
  kick::SceneDrawer drawer(soft.renderer, e->assets(), e->log());
  const auto screen = kick::Screen::ForPixels(1920, 1080);
  // The reference: one full-screen texture drawn and presented.
  SDL_Texture* tex = SDL_CreateTexture(soft.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1920, 1080);
  std::vector<Uint32> pixels(1920 * 1080, 0xff336633u);
  SDL_UpdateTexture(tex, nullptr, pixels.data(), 1920 * 4);
  for (int i = 0; i < 5; ++i) drawer.Draw(*e, screen);  // warm the caches
  constexpr int kBatch = 10;
  std::vector<double> ratios, frameMs, bareMs, drawShare, allocs, drawAllocs, steps;
  for (int round = 0; round < 9; ++round) {
    double update = 0, draw = 0;
    long a = 0, drawA = 0;
    for (int i = 0; i < kBatch; ++i) {
      const long before = g_allocations.load();
      const auto t0 = Clock::now();
      e->Frame(1.0f / 60);
      const auto t1 = Clock::now();
      const long beforeDraw = g_allocations.load();
      drawer.Draw(*e, screen);
      SDL_RenderPresent(soft.renderer);
      const auto t2 = Clock::now();
      a += g_allocations.load() - before;
      drawA += g_allocations.load() - beforeDraw;
      update += Seconds(t0, t1);
      draw += Seconds(t1, t2);
      steps.push_back(Seconds(t0, t2) * 1e3);
    }
    const auto b0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      SDL_RenderClear(soft.renderer);
      SDL_RenderCopy(soft.renderer, tex, nullptr, nullptr);
      SDL_RenderPresent(soft.renderer);
    }
    const auto b1 = Clock::now();
    frameMs.push_back((update + draw) / kBatch * 1e3);
    bareMs.push_back(Seconds(b0, b1) / kBatch * 1e3);
    ratios.push_back(frameMs.back() / bareMs.back());
    drawShare.push_back(draw / (update + draw) * 100);
    allocs.push_back(static_cast<double>(a) / kBatch);
    drawAllocs.push_back(static_cast<double>(drawA) / kBatch);
  }
  // A warm frame (drawn from the copies made at drawn size) to look at.
  if (const char* shot = std::getenv("KICKABOUT_FIGURES_FRAME")) {
    drawer.Draw(*e, screen);
    SDL_RenderPresent(soft.renderer);
    IMG_SavePNG(soft.surface, shot);
  }
  SDL_DestroyTexture(tex);
  Report("drawn frame (update + drawing), software 1920x1080", Median(frameMs), "ms");
  Report("bare SDL frame, one full-screen texture", Median(bareMs), "ms");
  Report("share of drawing in the drawn frame", Median(drawShare), "%");
  Figure("drawn frame / bare SDL frame", Median(ratios), "x", "<= 1.5", Median(ratios) <= 1.5);
  Figure("drawn-frame allocations per frame (software)", Median(allocs), "", "0", Median(allocs) == 0);
  Report("  of them in the drawing (the rest in the update)", Median(drawAllocs), "");
  std::sort(steps.begin(), steps.end());
  std::printf("%-58s p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", "frame pacing (drawn frames, work per frame)",
              steps[steps.size() / 2], steps[steps.size() * 95 / 100], steps.back());
}

namespace {

// Every scene the player can reach, in the order a player meets them.
constexpr const char* kScenes[] = {"Menu", "Team Selection", "Skin Selection", "Game", "EndGame", "Tutorial", "Credits"};

/// Load request to first frame drawn and presented, in ms.
double FirstFrame(kick::Engine& e, kick::SceneDrawer& drawer, SDL_Renderer* renderer, const char* scene) {
  const auto t0 = Clock::now();
  e.LoadScene(scene);
  e.Frame(1.0f / 60);
  drawer.Draw(e, kick::Screen::ForPixels(1920, 1080));
  SDL_RenderPresent(renderer);
  return Seconds(t0, Clock::now()) * 1e3;
}

}  // namespace

void FirstFrames() {
  kick::SdlLibraries libs;
  if (!libs.ok()) return;
  Soft soft;
  // The reference, for how loaded the machine is: one full-screen texture
  // drawn and presented.
  SDL_Texture* tex = SDL_CreateTexture(soft.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1920, 1080);
  std::vector<Uint32> pixels(1920 * 1080, 0xff336633u);
  SDL_UpdateTexture(tex, nullptr, pixels.data(), 1920 * 4);
  std::vector<double> bare;
  auto BareFrame = [&] {
    const auto b0 = Clock::now();
    SDL_RenderClear(soft.renderer);
    SDL_RenderCopy(soft.renderer, tex, nullptr, nullptr);
    SDL_RenderPresent(soft.renderer);
    bare.push_back(Seconds(b0, Clock::now()) * 1e3);
  };
  constexpr int kScenesCount = static_cast<int>(std::size(kScenes));
  // KICKABOUT_FIGURES_SCENE limits the cold loads to one scene and skips the
  // journey, for a profiler to look at that scene alone.
  const char* only = std::getenv("KICKABOUT_FIGURES_SCENE");
  // Cold: a new engine and a new drawer for each load, so nothing drawn
  // before helps (the files are in the system's cache, as on any second start).
  std::vector<std::vector<double>> cold(kScenesCount);
  for (int run = 0; run < 5; ++run) {
    for (int i = 0; i < kScenesCount; ++i) {
      if (only && std::string(only) != kScenes[i]) continue;
      auto e = MakeEngine();
      kick::SceneDrawer drawer(soft.renderer, e->assets(), e->log());
      cold[i].push_back(FirstFrame(*e, drawer, soft.renderer, kScenes[i]));
      BareFrame();
    }
  }
  // Played: one engine and one drawer through the screens, as the game goes
  // through them, with two seconds of drawn frames on each (ten on the
  // match, beyond the drawer's 300 idle frames, so what only the menus show
  // is let go as in play). The menus share their background and fonts.
  const char* journey[] = {"Menu", "Team Selection", "Skin Selection", "Game", "EndGame", "Menu", "Tutorial",
                           "Menu", "Credits"};
  std::vector<std::vector<double>> played(kScenesCount);
  for (int run = 0; run < (only ? 0 : 3); ++run) {
    auto e = MakeEngine();
    kick::SceneDrawer drawer(soft.renderer, e->assets(), e->log());
    std::vector<bool> seen(kScenesCount, false);
    for (const char* scene : journey) {
      const double ms = FirstFrame(*e, drawer, soft.renderer, scene);
      const int i = static_cast<int>(std::find_if(std::begin(kScenes), std::end(kScenes),
                                                  [&](const char* s) { return std::string(s) == scene; }) -
                                     std::begin(kScenes));
      if (!seen[i]) played[i].push_back(ms);  // the first visit: what a player waits for first
      seen[i] = true;
      const int frames = std::string(scene) == "Game" ? 600 : 120;
      for (int f = 0; f < frames && e->activeScene() == scene; ++f) {
        e->Frame(1.0f / 60);
        drawer.Draw(*e, kick::Screen::ForPixels(1920, 1080));
      }
      BareFrame();
    }
  }
  SDL_DestroyTexture(tex);
  const double bareMs = Median(bare);
  Report("bare SDL frame during these loads (reference)", bareMs, "ms");
  for (int i = 0; i < kScenesCount; ++i) {
    if (cold[i].empty()) continue;
    if (played[i].empty()) {
      const double c = Median(cold[i]);
      const std::string coldName = std::string("first frame of ") + kScenes[i] + ", cold (load request to drawn)";
      Figure(coldName.c_str(), c, "ms", "< 30", c < 30);
      // The process's first load: no memory of an earlier texture to reuse,
      // as when the game starts in this scene.
      const std::string firstName = std::string("first frame of ") + kScenes[i] + ", first of the process";
      Report(firstName.c_str(), cold[i].front(), "ms");
      continue;
    }
    const double c = Median(cold[i]), p = Median(played[i]);
    const std::string coldName = std::string("first frame of ") + kScenes[i] + ", cold (load request to drawn)";
    Figure(coldName.c_str(), c, "ms", "< 30", c < 30);
    const std::string playedName = std::string("first frame of ") + kScenes[i] + ", on the way through the game";
    Figure(playedName.c_str(), p, "ms", "< 30", p < 30);
    std::printf("%-58s %12.1f x bare frame cold, %.1f x on the way\n", "", c / bareMs, p / bareMs);
  }
}

void ScreenshotFigure() {
  auto e = MakeEngine();
  e->LoadSceneNow("Game");
  for (int i = 0; i < 90; ++i) e->Frame(1.0f / 60);
  kick::HeadlessBackend backend(60);
  const auto file = std::filesystem::temp_directory_path() / "kickabout-bench-shot.png";
  std::string error;
  if (!backend.Screenshot(*e, file, &error)) {
    std::printf("screenshot: skipped (%s)\n", error.c_str());
    return;
  }
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    // Half a second of play between shots, as in a script, so the drawing
    // timed is of a frame that changed (the drawer keeps the last one).
    for (int k = 0; k < 30; ++k) e->Frame(1.0f / 60);
    const auto t0 = Clock::now();
    backend.Screenshot(*e, file, &error);
    ms.push_back(Seconds(t0, Clock::now()) * 1e3);
  }
  std::filesystem::remove(file);
  Figure("screenshot, one 1920x1080 PNG (drawing + writing)", Median(ms), "ms", "< 60", Median(ms) < 60);
}

}  // namespace figures
