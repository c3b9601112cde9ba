// The frame loop's pacing rule on a made-up clock: never more frames than the
// display shows, no wait where the present already waited, no rush after a stall.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/game_loop.h"

namespace kick {
namespace {

constexpr double kPeriod = 1.0 / 60.0;

struct PacedRun {
  int frames = 0;
  std::vector<double> waits;
  std::vector<double> begins;  // when each frame began
};

/// Runs frames on a made-up clock for `seconds`: each frame's work takes
/// work(i) seconds, and a wait is slept exactly plus `oversleep`.
template <class Work>
PacedRun RunPaced(FramePacing pacing, double seconds, Work work, double oversleep = 0) {
  FramePacer pacer(pacing);
  PacedRun run;
  double now = 0;
  while (now < seconds) {
    run.begins.push_back(now);
    now += work(run.frames);
    ++run.frames;
    const double wait = pacer.WaitAfterFrame(now);
    run.waits.push_back(wait);
    if (wait > 0) now += wait + oversleep;
  }
  return run;
}

TEST(FramePacer, NoMoreFramesThanTheDisplayShows) {
  struct Case {
    const char* what;
    FramePacing pacing;
    double work;       // seconds of each frame, present included
    double oversleep;  // what the sleep adds to the wait asked for
  };
  const Case cases[] = {
      {"no vsync, quick frames", {kPeriod, false}, 0.004, 0},
      {"no vsync, quick frames, a sleep that runs over", {kPeriod, false}, 0.004, 0.0015},
      {"no vsync, frames of almost a period", {kPeriod, false}, 0.016, 0},
      {"vsync said, but the present does not wait", {kPeriod, true}, 0.002, 0},
      {"a 144 Hz display", {1.0 / 144, false}, 0.001, 0.0002},
  };
  for (const Case& c : cases) {
    const PacedRun run = RunPaced(c.pacing, 10.0, [&](int) { return c.work; }, c.oversleep);
    const double rate = 1.0 / c.pacing.period;
    EXPECT_LE(run.frames, rate * 10 + 1) << c.what;
    // A wait that runs over is taken out of the next, so the rate holds too.
    EXPECT_GE(run.frames, rate * 10 - 2) << c.what;
    // The first frame has no frame before it to keep its distance from.
    for (std::size_t i = 2; i < run.begins.size(); ++i)
      ASSERT_GE(run.begins[i] - run.begins[i - 1], c.pacing.period - c.oversleep - 1e-9) << c.what << ", frame " << i;
    for (double w : run.waits) {
      ASSERT_GE(w, 0) << c.what;
      ASSERT_LE(w, c.pacing.period) << c.what;
    }
  }
}

TEST(FramePacer, WaitsForNothingWhereThePresentWaitedOrThereIsNoDisplay) {
  // A present that waits for the display makes each frame a whole period;
  // a wait of the loop's own on top would miss the next refresh.
  const PacedRun vsync = RunPaced({kPeriod, true}, 2.0, [](int) { return kPeriod; });
  for (double w : vsync.waits) EXPECT_EQ(w, 0);
  // Headless: no display, as fast as it goes.
  const PacedRun headless = RunPaced({0, false}, 0.01, [](int) { return 0.0001; });
  EXPECT_GE(headless.frames, 99);
  for (double w : headless.waits) EXPECT_EQ(w, 0);
}

TEST(FramePacer, AfterAStallTheNextFramesComeAtTheDisplaysRateNotInARush) {
  // Frame 10 takes half a second (a scene loading); the frames after it are
  // quick again and must not be crowded in to make up for the lost time.
  const PacedRun run = RunPaced({kPeriod, false}, 1.5, [](int i) { return i == 10 ? 0.5 : 0.002; });
  ASSERT_GT(run.begins.size(), 20u);
  EXPECT_EQ(run.waits[10], 0) << "the stalled frame is late already";
  for (std::size_t i = 12; i < run.begins.size(); ++i)
    EXPECT_NEAR(run.begins[i] - run.begins[i - 1], kPeriod, 1e-9) << "frame " << i;
  EXPECT_LE(run.frames, (1.5 - 0.5) * 60 + 2);
}

}  // namespace
}  // namespace kick
