#pragma once
/// What the frame loop needs from a back end: events in, pictures out.
#include <filesystem>
#include <string>

namespace kick {

class Engine;

class Backend {
 public:
  virtual ~Backend() = default;
  /// Handles window, touch, mouse, key and gamepad events, pressing and
  /// releasing buttons. Returns false when the player closed the window.
  virtual bool PollEvents(Engine& engine) = 0;
  /// Real seconds the next frame stands for (headless: exactly 1/fps).
  virtual float NextFrameSeconds() = 0;
  /// Draws the current frame (headless: nothing, unless asked for a screenshot).
  virtual void Present(Engine& engine) = 0;
  /// Writes a PNG of exactly what the player sees. False, with `error`, on failure.
  virtual bool Screenshot(Engine& engine, const std::filesystem::path& file, std::string* error) = 0;
};

}  // namespace kick
