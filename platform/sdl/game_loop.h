#pragma once
/// The frame loop outside scripted play: events, one engine frame, the picture,
/// and a wait so the loop never draws more frames than the display shows.
#include <optional>

namespace kick {

class Backend;
class Engine;

struct LoopLimits {
  std::optional<long> frames;
  /// Seconds of frame time (simulated when headless, real when windowed).
  std::optional<double> seconds;
  /// Seconds of frame time from which the loop counts the process's CPU time.
  std::optional<double> cpuFrom;
};

/// CPU seconds this process has taken so far, every thread's.
double ProcessCpuSeconds();

/// How the display takes frames. A period of 0 means frames are not shown on
/// a display (headless) and the loop runs as fast as it can.
struct FramePacing {
  /// Seconds between two refreshes of the display the window is on.
  double period = 0;
  /// The renderer's present waits for the display's refresh.
  bool vsync = false;
};

/// The pacing rule, apart from any clock. A frame may begin no sooner than one
/// display period after the one before it began; a loop that fell behind
/// starts its next frame at once and does not hurry to catch up. When the
/// present waited for the display itself (it took half a period or more
/// with vsync on) the loop adds no wait of its own, which would only miss the
/// next refresh; a renderer that says vsync but does not wait is paced like
/// one without.
class FramePacer {
 public:
  explicit FramePacer(FramePacing pacing) : pacing_(pacing) {}
  /// `now` is when a frame has just been presented (seconds on any steady
  /// clock); returns how long to wait before the next frame begins, from 0 to
  /// one period.
  double WaitAfterFrame(double now);

 private:
  FramePacing pacing_;
  bool begun_ = false;
  double begin_ = 0;  // when the frame just presented began (as planned)
};

class GameLoop {
 public:
  GameLoop(Engine& engine, Backend& backend, LoopLimits limits, FramePacing pacing = {})
      : engine_(engine), backend_(backend), limits_(limits), pacer_(pacing) {}
  /// Runs until the player closes the window, the game quits or a limit is reached.
  /// While the game is away from the screen the window back end's PollEvents
  /// waits for it to come back, so the loop neither draws nor counts that time.
  void Run();
  long frames() const { return frames_; }
  double seconds() const { return seconds_; }
  /// From LoopLimits::cpuFrom to the end of the loop: CPU and real seconds
  /// (both 0 when the loop ended before it).
  double cpuSeconds() const { return cpuSeconds_; }
  double cpuWallSeconds() const { return cpuWall_; }

 private:
  bool LimitReached() const;

  Engine& engine_;
  Backend& backend_;
  LoopLimits limits_;
  FramePacer pacer_;
  long frames_ = 0;
  double seconds_ = 0;
  double cpuSeconds_ = 0, cpuWall_ = 0;
};

}  // namespace kick
