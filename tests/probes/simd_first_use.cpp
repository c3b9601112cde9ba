// Preloaded into the game by the app.simd_first_use test. SDL finds out
// whether the CPU has SSE2 on first use, and SDL_ttf keeps SDL's first answer
// in a cache of its own; neither is safe to fill from two threads at once, and
// a text drawn while another thread is still asking can come out of SSE2 code
// over a surface laid out without it. This stands in for SDL_HasSSE2 and holds
// its first answer back long enough for any other thread to arrive, and stops
// the game if one does.
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern "C" SDL_bool SDL_HasSSE2(void) {
  using Real = SDL_bool (*)(void);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_HasSSE2"));
  static std::atomic<int> calls{0};
  static std::atomic<bool> answered{false};
  if (!real) {
    std::fputs("simd_first_use: no SDL_HasSSE2 behind this one\n", stderr);
    std::_Exit(3);
  }
  if (calls.fetch_add(1) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const SDL_bool has = real();
    answered = true;
    return has;
  }
  if (!answered) {
    std::fputs("simd_first_use: a second thread asked for SSE2 while the first answer was pending\n", stderr);
    std::_Exit(3);
  }
  return real();
}
