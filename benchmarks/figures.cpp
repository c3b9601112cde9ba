// The performance figures, each measured against a reference run in the same
// process (these machines are shared and noisy, so only ratios mean much), and
// printed beside its budget. Run by ./bench, never by ./test.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "app/register.h"
#include "benchmarks/figures.h"
#include "platform/engine.h"
#include "platform/object.h"

// --- allocation counting ----------------------------------------------------
namespace figures {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t n) {
  figures::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace figures {

namespace {

std::filesystem::path AssetRoot() {
  if (const char* a = std::getenv("KICKABOUT_ASSETS")) return a;
  return KICKABOUT_BENCH_ASSETS;
}

}  // namespace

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

}  // namespace figures

int main() {
  using namespace figures;
  // Headless: no window, no sound device.
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::printf("Kickabout performance figures, %u cores\n", std::thread::hardware_concurrency());
  // KICKABOUT_FIGURES_ONLY=first-frames (or match) runs those figures alone.
  if (const char* only = std::getenv("KICKABOUT_FIGURES_ONLY"); only && std::string(only) == "first-frames") {
    FirstFrames();
    std::printf("%d figure(s) over budget\n", kick::bench::g_failed);
    return 0;
  }
  if (const char* only = std::getenv("KICKABOUT_FIGURES_ONLY"); only && std::string(only) == "match") {
    HeadlessMatch();
    std::printf("%d figure(s) over budget\n", kick::bench::g_failed);
    return 0;
  }
  EngineFrameVsBox2D();
  HeadlessMatch();
  DrawnFrame();
  FirstFrames();
  ScreenshotFigure();
  std::printf("%d figure(s) over budget\n", kick::bench::g_failed);
  return 0;
}
