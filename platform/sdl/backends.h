#pragma once
/// The two back ends: a window (desktop and phone builds) and a headless one
/// (tests, scripted runs, CI) that draws into a 1920x1080 surface only when a
/// screenshot is asked for.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/layout.h"

namespace kick {

class SceneDrawer;

/// SDL_image and SDL_ttf, started by the first back end and stopped by the last.
class SdlLibraries {
 public:
  SdlLibraries();
  ~SdlLibraries();
  SdlLibraries(const SdlLibraries&) = delete;
  SdlLibraries& operator=(const SdlLibraries&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = false;
  std::string error_;
};

/// Writes `surface` as a PNG, creating nothing but the file itself.
bool SavePng(SDL_Surface* surface, const std::filesystem::path& file, std::string* error);

class HeadlessBackend : public Backend {
 public:
  /// The picture is 1920x1080 unless a test asks for another window shape.
  explicit HeadlessBackend(int fps, int width = kWidth, int height = kHeight);
  ~HeadlessBackend() override;

  /// No events of its own; held controls that came back are pressed again.
  bool PollEvents(Engine& engine) override {
    input_.Refresh(engine);
    return true;
  }
  float NextFrameSeconds() override { return 1.0f / static_cast<float>(fps_); }
  void Present(Engine&) override {}
  bool Screenshot(Engine& engine, const std::filesystem::path& file, std::string* error) override;

  Input& input() { return input_; }
  static constexpr int kWidth = 1920, kHeight = 1080;

 private:
  bool Prepare(Engine& engine, std::string* error);

  SdlLibraries libs_;
  int fps_;
  int width_, height_;
  Input input_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneDrawer> drawer_;
  const Engine* drawerEngine_ = nullptr;
};

struct WindowConfig {
  int width = 1280, height = 720;
  bool fullscreen = false;
  /// Where F12 screenshots go; empty: the current folder.
  std::filesystem::path screenshotDir;
  /// Opens on SDL's dummy or offscreen video driver too (tests). The game does
  /// not: a window nobody can see would only burn the CPU.
  bool allowNoDisplay = false;
  /// Asks for a renderer whose present waits for the display's refresh.
  bool vsync = true;
  /// Called once SDL's video is up on a display, before the window and its
  /// renderer are made (the slow part): the game starts opening its sound
  /// device here, on a thread of its own.
  std::function<void()> onVideoStarted;
};

/// What Open says, after "kickabout: ", when SDL found no display to open a window on.
inline constexpr const char* kNoDisplayMessage = "No display found: run with --headless to play without a window";

class WindowBackend : public Backend {
 public:
  /// Opens the window, or returns nothing and says why; `noDisplay` tells
  /// apart the case where there is no display at all.
  static std::unique_ptr<WindowBackend> Open(const WindowConfig& config, std::string* error,
                                             bool* noDisplay = nullptr);
  ~WindowBackend() override;

  /// Handles what is waiting. While the window is minimised or hidden, or the
  /// app is in the background, it does not come back: it waits for events,
  /// with music and sounds paused, until the game is in front again or the
  /// player quits, so the loop neither draws nor moves the clock meanwhile.
  bool PollEvents(Engine& engine) override;
  /// Real time since the last frame, at most 0.1 s; the first frame, and the
  /// first after a sleep in the background, count as 1/60 s.
  float NextFrameSeconds() override;
  void Present(Engine& engine) override;
  bool Screenshot(Engine& engine, const std::filesystem::path& file, std::string* error) override;

  Input& input() { return input_; }
  /// Seconds between refreshes of the display the window is on (1/60 when
  /// the display does not say).
  double refreshPeriod() const;
  /// The renderer's present waits for the display (as far as SDL knows).
  bool vsync() const { return vsync_; }
  void ToggleFullscreen();
  /// The edges of the window that something else covers (a phone's notch), as
  /// fractions of its width and height; the screen's picture keeps clear of them.
  void SetCoveredEdges(float left, float right, float top, float bottom) { covered_ = {left, right, top, bottom}; }
  /// Minimised, hidden or in the background: nothing to draw, nothing to hear.
  bool isAsleep() const { return hidden_ || background_; }
  /// Writes the next free kickabout-N.png in the screenshot folder (F12) and
  /// logs where it went.
  void SaveScreenshot(Engine& engine);

 private:
  WindowBackend() = default;
  /// One event; false when it closes the game.
  bool Handle(Engine& engine, const SDL_Event& e);
  Screen CurrentScreen() const;
  SceneDrawer& Drawer(Engine& engine);
  /// The window's picture may be gone (exposed, resized, refocused): the next
  /// frame is drawn and presented even if nothing in it changed.
  void ForgetShownFrame();
  void Normalised(int x, int y, float* nx, float* ny) const;

  SdlLibraries libs_;
  WindowConfig config_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneDrawer> drawer_;
  const Engine* drawerEngine_ = nullptr;
  Input input_;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  Uint64 lastCounter_ = 0;
  Insets covered_;  // fractions, not pixels
  bool vsync_ = false;
  /// Which renderer was chosen, for the log.
  std::string rendererLine_;
  int shots_ = 0;
  bool hidden_ = false;      // the window is minimised or hidden
  bool background_ = false;  // the app is in the background (phones)
#ifdef __EMSCRIPTEN__
  bool soundPaused_ = false;  // paused while the page is away
#endif
};

}  // namespace kick
