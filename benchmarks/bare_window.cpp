// The reference for the process-level figures: the least a windowed SDL program
// does to show a picture. It opens a window of the game's default size with the
// renderer the game asks for, presents one cleared frame and exits. Whatever
// the game spends beyond this (libraries, sound, fonts, pictures, the scene) is
// the game's own.
//
//   kickabout_bare_window [--frames N] [--no-vsync] [--print-cpu-from S]
// --frames keeps presenting (the frame-pacing reference); --no-vsync asks for a
// renderer without vsync; --print-cpu-from prints "cpu: C s in W s", the CPU
// seconds from S seconds after the first frame to the last, over the real
// seconds between, as the game's own option does.
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}
}  // namespace

int main(int argc, char** argv) {
  long frames = 1;
  bool vsync = true;
  double cpuFrom = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::strtol(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--no-vsync") == 0) vsync = false;
    else if (std::strcmp(argv[i], "--print-cpu-from") == 0 && i + 1 < argc) cpuFrom = std::strtod(argv[++i], nullptr);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
    return 1;
  }
  Uint32 flags = SDL_RENDERER_ACCELERATED;
  if (vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point cpuStart{};
  double cpuAtStart = -1;
  for (long f = 0; f < frames; ++f) {
    if (cpuFrom >= 0 && cpuAtStart < 0 && std::chrono::duration<double>(Clock::now() - start).count() >= cpuFrom) {
      cpuStart = Clock::now();
      cpuAtStart = CpuSeconds();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(renderer, 20, 90, 40, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  }
  if (cpuFrom >= 0) {
    const bool counted = cpuAtStart >= 0;
    std::printf("cpu: %.4f s in %.4f s\n", counted ? CpuSeconds() - cpuAtStart : 0.0,
                counted ? std::chrono::duration<double>(Clock::now() - cpuStart).count() : 0.0);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
