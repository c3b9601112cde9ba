#pragma once
/// The frame loop outside scripted play: events, one engine frame, the picture.
#include <optional>

namespace kick {

class Backend;
class Engine;

struct LoopLimits {
  std::optional<long> frames;
  /// Seconds of frame time (simulated when headless, real when windowed).
  std::optional<double> seconds;
};

class GameLoop {
 public:
  GameLoop(Engine& engine, Backend& backend, LoopLimits limits)
      : engine_(engine), backend_(backend), limits_(limits) {}
  /// Runs until the player closes the window, the game quits or a limit is reached.
  /// While the game is away from the screen the window back end's PollEvents
  /// waits for it to come back, so the loop neither draws nor counts that time.
  void Run();
  long frames() const { return frames_; }
  double seconds() const { return seconds_; }

 private:
  bool LimitReached() const;

  Engine& engine_;
  Backend& backend_;
  LoopLimits limits_;
  long frames_ = 0;
  double seconds_ = 0;
};

}  // namespace kick
