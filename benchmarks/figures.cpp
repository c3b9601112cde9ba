// The performance figures, each measured against a reference run in the same
// process (these machines are shared and noisy, so only ratios mean much), and
// printed beside its budget. Run by ./bench, never by ./test.
#include <SDL.h>
#include <SDL_image.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/register.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/drawer.h"

// --- allocation counting ----------------------------------------------------
namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int g_failed = 0;
void Figure(const char* name, double value, const char* unit, const char* budget, bool holds) {
  std::printf("%-58s %12.3f %-4s budget %-12s %s\n", name, value, unit, budget, holds ? "holds" : "MISSED");
  if (!holds) ++g_failed;
}
void Report(const char* name, double value, const char* unit) { std::printf("%-58s %12.3f %s\n", name, value, unit); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::filesystem::path AssetRoot() {
  if (const char* a = std::getenv("KICKABOUT_ASSETS")) return a;
  return KICKABOUT_BENCH_ASSETS;
}

std::unique_ptr<kick::Engine> MakeEngine() {
  kick::EngineConfig c;
  c.assetRoot = AssetRoot();
  c.echoLog = false;
  c.seeded = true;
  c.seed = 7;
  auto e = std::make_unique<kick::Engine>(c);
  kick::RegisterGameComponents(e->registry());
  return e;
}

void MovePlayer(kick::Engine& e, int dir) {
  kick::GameObject* p = e.Find("Player");
  kick::Component* c = p ? p->FindComponent("Player") : nullptr;
  const kick::ComponentClass* k = e.registry().Find("Player");
  const kick::HandlerInfo* h = k ? k->FindHandler("Move") : nullptr;
  if (c && h) h->call(*c, kick::HandlerArg{dir});
}

/// A bare Box2D world holding copies of every body and fixture of `from`.
std::unique_ptr<b2World> CloneWorld(b2World& from) {
  auto w = std::make_unique<b2World>(from.GetGravity());
  for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) {
    b2BodyDef d;
    d.type = b->GetType();
    d.position = b->GetPosition();
    d.angle = b->GetAngle();
    d.linearVelocity = b->GetLinearVelocity();
    d.angularVelocity = b->GetAngularVelocity();
    d.linearDamping = b->GetLinearDamping();
    d.angularDamping = b->GetAngularDamping();
    d.fixedRotation = b->IsFixedRotation();
    d.bullet = b->IsBullet();
    d.gravityScale = b->GetGravityScale();
    d.enabled = b->IsEnabled();
    d.awake = b->IsAwake();
    d.allowSleep = b->IsSleepingAllowed();
    b2Body* nb = w->CreateBody(&d);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.density = f->GetDensity();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.isSensor = f->IsSensor();
      fd.filter = f->GetFilterData();
      nb->CreateFixture(&fd);
    }
  }
  return w;
}

// --- figures ----------------------------------------------------------------

void EngineFrameVsBox2D() {
  auto e = MakeEngine();
  e->LoadSceneNow("Game");
  for (int i = 0; i < 90; ++i) e->Frame(1.0f / 60);  // past the kick-off
  MovePlayer(*e, 1);
  auto bare = CloneWorld(e->physics().world());
  constexpr int kBatch = 200;
  std::vector<double> ratios, engineUs, bareUs;
  for (int round = 0; round < 15; ++round) {
    if (round % 2 == 0) MovePlayer(*e, round % 4 == 0 ? 1 : -1);
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) e->Frame(kick::Time::kFixedStep);  // exactly one step each
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) bare->Step(kick::Time::kFixedStep, 8, 3);
    const auto t2 = Clock::now();
    engineUs.push_back(Seconds(t0, t1) / kBatch * 1e6);
    bareUs.push_back(Seconds(t1, t2) / kBatch * 1e6);
    ratios.push_back(engineUs.back() / bareUs.back());
  }
  Report("engine frame with one physics step (Game)", Median(engineUs), "us");
  Report("bare Box2D step, same bodies and fixtures", Median(bareUs), "us");
  Figure("engine frame / bare Box2D step", Median(ratios), "x", "<= 1.3", Median(ratios) <= 1.3);
}

void HeadlessMatch() {
  std::vector<double> speeds, allocs;
  double startup = 0;
  for (int run = 0; run < 3; ++run) {
    const auto s0 = Clock::now();
    auto e = MakeEngine();
    e->LoadSceneNow("Game");
    const auto s1 = Clock::now();
    startup = Seconds(s0, s1);
    long frames = 0;
    long allocsAfterFirstSecond = 0, countedFrames = 0;
    const auto t0 = Clock::now();
    while (e->activeScene() == "Game" && frames < 60 * 300) {
      const long before = g_allocations.load();
      e->Frame(1.0f / 60);
      ++frames;
      if (frames > 60 && e->activeScene() == "Game" && e->pendingScene().empty()) {
        allocsAfterFirstSecond += g_allocations.load() - before;
        ++countedFrames;
      }
    }
    const auto t1 = Clock::now();
    speeds.push_back(frames / 60.0 / Seconds(t0, t1));
    allocs.push_back(countedFrames ? static_cast<double>(allocsAfterFirstSecond) / countedFrames : 0);
    if (run == 0) Report("headless match length (game time)", frames / 60.0, "s");
  }
  Report("process start-up: engine + Game scene load", startup * 1e3, "ms");
  Figure("headless match, times faster than real time", Median(speeds), "x", ">= 5000", Median(speeds) >= 5000);
  Figure("headless allocations per frame after the first second", Median(allocs), "", "0", Median(allocs) == 0);
}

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
  std::vector<double> ratios, frameMs, bareMs, drawShare, allocs, steps;
  for (int round = 0; round < 9; ++round) {
    double update = 0, draw = 0;
    long a = 0;
    for (int i = 0; i < kBatch; ++i) {
      const long before = g_allocations.load();
      const auto t0 = Clock::now();
      e->Frame(1.0f / 60);
      const auto t1 = Clock::now();
      drawer.Draw(*e, screen);
      SDL_RenderPresent(soft.renderer);
      const auto t2 = Clock::now();
      a += g_allocations.load() - before;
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
  std::sort(steps.begin(), steps.end());
  std::printf("%-58s p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", "frame pacing (drawn frames, work per frame)",
              steps[steps.size() / 2], steps[steps.size() * 95 / 100], steps.back());
}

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
  // Cold: a new engine and a new drawer for each load, so nothing drawn
  // before helps (the files are in the system's cache, as on any second start).
  std::vector<std::vector<double>> cold(kScenesCount);
  for (int run = 0; run < 5; ++run) {
    for (int i = 0; i < kScenesCount; ++i) {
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
  for (int run = 0; run < 3; ++run) {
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
    const auto t0 = Clock::now();
    backend.Screenshot(*e, file, &error);
    ms.push_back(Seconds(t0, Clock::now()) * 1e3);
  }
  std::filesystem::remove(file);
  Figure("screenshot, one 1920x1080 PNG (drawing + writing)", Median(ms), "ms", "< 60", Median(ms) < 60);
}

}  // namespace

int main() {
  // Headless: no window, no sound device.
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::printf("Kickabout performance figures, %u cores\n", std::thread::hardware_concurrency());
  EngineFrameVsBox2D();
  HeadlessMatch();
  DrawnFrame();
  FirstFrames();
  ScreenshotFigure();
  std::printf("%d figure(s) over budget\n", g_failed);
  return 0;
}
