/*
 * Runs frames until a quit, a closed window or a limit ends them, sleeping between frames as the
 * pacer asks. Each pass polls events, advances the engine by the back end's frame time, presents,
 * then passes the time since the loop began to the pacer. Limits count the back end's frame time,
 * while pacing and CPU measurement use real clocks.
 */
#include "platform/sdl/game_loop.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "platform/backend.h"
#include "platform/engine.h"

namespace kick {

double FramePacer::WaitAfterFrame(double now) {
  const double period = pacing_.period;
  if (!(period > 0)) return 0;
  double wait = 0;
  // The first call has no earlier beginning to measure from, so it only records one. With a period
  // of 0.016 and no vsync, a frame begun at 0 and presented at 0.010 waits 0.006, and the next
  // counts as begun at 0.016.
  if (begun_) {
    const bool presentWaited = pacing_.vsync && now - begin_ >= period / 2;
    if (!presentWaited) wait = std::clamp(begin_ + period - now, 0.0, period);
  }
  begun_ = true;
  // The next frame begins as planned, not when the sleep happens to end, so
  // a sleep that oversleeps a little takes it out of the next wait.
  begin_ = wait > 0 ? begin_ + period : now;
  return wait;
}

double ProcessCpuSeconds() {
#if !defined(_WIN32)
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) == 0) {
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
  }
#endif
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

bool GameLoop::LimitReached() const {
  if (limits_.frames && frames_ >= *limits_.frames) return true;
  // Frame times are floats; a small margin keeps 60 frames of 1/60 s at one second.
  return limits_.seconds && seconds_ + 1e-6 >= *limits_.seconds;
}

void GameLoop::Run() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> cpuStart;
  double cpuAtStart = 0;
  auto countCpu = [&] {
    if (cpuStart) {
      cpuSeconds_ = ProcessCpuSeconds() - cpuAtStart;
      cpuWall_ = std::chrono::duration<double>(Clock::now() - *cpuStart).count();
    }
  };
  while (!engine_.quitRequested() && !LimitReached()) {
    // Tested before a frame starts, so the frame that crosses the threshold is left out of the
    // count.
    if (limits_.cpuFrom && !cpuStart && seconds_ + 1e-6 >= *limits_.cpuFrom) {
      cpuStart = Clock::now();
      cpuAtStart = ProcessCpuSeconds();
    }
    if (!backend_.PollEvents(engine_)) break;
    const float dt = backend_.NextFrameSeconds();
    engine_.Frame(dt);
    backend_.Present(engine_);
    ++frames_;
    seconds_ += dt;
    // Checked again here so the last frame is not followed by a useless sleep.
    if (LimitReached() || engine_.quitRequested()) break;
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (const double wait = pacer_.WaitAfterFrame(now); wait > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }
  countCpu();
}

}  // namespace kick
