#include "platform/sdl/backends.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/sdl/drawer.h"
#include "platform/sdl/renderer_choice.h"

namespace kick {

namespace {

/// With none of these set, and no driver asked for, a Wayland connection cannot
/// be made, and libwayland says so on stderr when SDL tries: trying is noise.
bool WaylandCannotConnect() {
  for (const char* name : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"})
    if (const char* v = SDL_getenv(name); v && *v) return false;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    if (std::strcmp(SDL_GetVideoDriver(i), "wayland") == 0) return true;
  return false;
}

/// SDL's video drivers in its own order of trying, but one, comma-separated.
std::string DriversBesides(const char* leftOut) {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* d = SDL_GetVideoDriver(i);
    if (std::strcmp(d, leftOut) == 0) continue;
    if (!list.empty()) list += ',';
    list += d;
  }
  return list;
}

}  // namespace

std::unique_ptr<WindowBackend> WindowBackend::Open(const WindowConfig& config, std::string* error, bool* noDisplay) {
  if (noDisplay) *noDisplay = false;
  std::unique_ptr<WindowBackend> b(new WindowBackend());
  b->config_ = config;
  if (!b->libs_.ok()) {
    *error = b->libs_.error();
    return nullptr;
  }
  const bool skipWayland = WaylandCannotConnect();
  if (skipWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, DriversBesides("wayland").c_str());
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
  if (skipWayland) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!started) {
    *error = std::string("cannot start video: ") + SDL_GetError();
    return nullptr;
  }
  b->videoStarted_ = true;
  // With no display SDL falls back to a driver that draws nowhere, and the game
  // would run unseen at full speed until killed.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!config.allowNoDisplay && (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    *error = kNoDisplayMessage;
    if (noDisplay) *noDisplay = true;
    return nullptr;
  }
  if (config.onVideoStarted) config.onVideoStarted();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  b->window_ = SDL_CreateWindow("Kickabout", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                config.height, flags);
  if (!b->window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(b->window_, 320, 180);
  ChosenRenderer chosen = CreateWindowRenderer(b->window_, config.vsync);
  b->renderer_ = chosen.renderer;
  if (!b->renderer_) {
    *error = "cannot draw into the window: " + chosen.line;
    return nullptr;
  }
  b->rendererLine_ = std::move(chosen.line);
  SDL_RendererInfo info;
  b->vsync_ = SDL_GetRendererInfo(b->renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  b->input_.SetScreen(b->CurrentScreen());
  return b;
}

WindowBackend::~WindowBackend() {
  drawer_.reset();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

Screen WindowBackend::CurrentScreen() const {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  return Screen::ForPixels(w, h).WithCoveredEdges(covered_.left, covered_.right, covered_.top, covered_.bottom);
}

void WindowBackend::ForgetShownFrame() {
  if (drawer_) drawer_->ForgetShownFrame();
}

SceneDrawer& WindowBackend::Drawer(Engine& engine) {
  if (!drawer_ || drawerEngine_ != &engine) {
    // The engine's log comes after the window: the renderer is told there.
    if (drawerEngine_ != &engine && !rendererLine_.empty()) engine.log().Line(rendererLine_);
    drawer_ = std::make_unique<SceneDrawer>(renderer_, engine.assets(), engine.log());
    drawerEngine_ = &engine;
    // Only the drawer draws on the window's surface, which SDL keeps between
    // presents.
    drawer_->SetTargetKeepsPixels(true);
  }
  return *drawer_;
}

void WindowBackend::Normalised(int x, int y, float* nx, float* ny) const {
  // Mouse positions come in window points, which differ from output pixels on
  // high-density screens; fractions of the window are the same in both.
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  *nx = std::clamp(static_cast<float>(x) / static_cast<float>(std::max(w, 1)), 0.0f, 1.0f);
  *ny = std::clamp(static_cast<float>(y) / static_cast<float>(std::max(h, 1)), 0.0f, 1.0f);
}

double WindowBackend::refreshPeriod() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return 1.0 / mode.refresh_rate;
  return 1.0 / 60.0;
}

void WindowBackend::ToggleFullscreen() {
  const bool on = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowBackend::SaveScreenshot(Engine& engine) {
  const auto dir = config_.screenshotDir.empty() ? std::filesystem::current_path() : config_.screenshotDir;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Numbered on from the pictures already there, so a new session never
  // writes over the last one's.
  std::filesystem::path file;
  do {
    file = dir / ("kickabout-" + std::to_string(++shots_) + ".png");
  } while (std::filesystem::exists(file, ec) && shots_ < 1000000);
  std::string error;
  engine.log().Line(Screenshot(engine, file, &error) ? "Screenshot saved to " + file.string()
                                                     : "Screenshot failed: " + error);
}

bool WindowBackend::Handle(Engine& engine, const SDL_Event& e) {
  float nx = 0, ny = 0;
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        // Away from the player: held controls let go and a live match pauses.
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input_.FocusLost(engine);
          ForgetShownFrame();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          input_.FocusLost(engine);
          hidden_ = true;
          break;
        // Not a pause: SDL hides and shows the window again while it sets up a
        // renderer, and a match started from the command line would begin paused.
        case SDL_WINDOWEVENT_HIDDEN:
          hidden_ = true;
#ifdef __EMSCRIPTEN__
          // A page is hidden only when the player switched tab or app, so it
          // is a pause as minimising is; the time away is not game time.
          input_.FocusLost(engine);
          lastCounter_ = 0;
#endif
          break;
        // Any sign that the window is on screen again wakes the game, so a
        // missed "restored" cannot leave it asleep in plain view.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          hidden_ = false;
          ForgetShownFrame();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          input_.SetScreen(CurrentScreen());
          ForgetShownFrame();
          break;
        default:
          break;
      }
      break;
    // The renderer's textures, or at least the targets it draws into (the
    // kept frame, the copies at a drawn size), are gone: a new drawer makes
    // them again.
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      drawer_.reset();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      input_.FocusLost(engine);
      background_ = true;
      break;
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      break;
    // Not on "will enter": a phone may not let the app draw until it is in front.
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
      else if (e.key.keysym.sym == SDLK_F12) SaveScreenshot(engine);
      else input_.KeyDown(engine, SDL_GetKeyName(e.key.keysym.sym));
      break;
    case SDL_KEYUP:
      if (e.key.keysym.sym != SDLK_F11 && e.key.keysym.sym != SDLK_F12)
        input_.KeyUp(engine, SDL_GetKeyName(e.key.keysym.sym));
      break;
    // Touches also arrive as made-up mouse events; the finger events carry them.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      Normalised(e.button.x, e.button.y, &nx, &ny);
      if (e.type == SDL_MOUSEBUTTONDOWN) input_.PointerDown(engine, {kMouseDevice, 0}, nx, ny);
      else input_.PointerUp(engine, {kMouseDevice, 0}, nx, ny);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
      Normalised(e.motion.x, e.motion.y, &nx, &ny);
      input_.PointerMove(engine, {kMouseDevice, 0}, nx, ny);
      break;
    case SDL_FINGERDOWN:
      input_.PointerDown(engine, {e.tfinger.touchId, e.tfinger.fingerId}, e.tfinger.x, e.tfinger.y);
      break;
    case SDL_FINGERMOTION:
      input_.PointerMove(engine, {e.tfinger.touchId, e.tfinger.fingerId}, e.tfinger.x, e.tfinger.y);
      break;
    case SDL_FINGERUP:
      input_.PointerUp(engine, {e.tfinger.touchId, e.tfinger.fingerId}, e.tfinger.x, e.tfinger.y);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id)) SDL_GameControllerClose(pad);  // announced twice
        else pads_[id] = pad;
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      input_.GamepadRemoved(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const char* name =
              SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
        input_.GamepadButton(engine, e.cbutton.which, name, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        input_.GamepadStickX(engine, e.caxis.which, static_cast<float>(e.caxis.value) / 32767.0f);
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        input_.GamepadStickY(engine, e.caxis.which, static_cast<float>(e.caxis.value) / 32767.0f);
      break;
    default:
      break;
  }
  return true;
}

bool WindowBackend::PollEvents(Engine& engine) {
  input_.SetScreen(CurrentScreen());
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) open = Handle(engine, e) && open;
  input_.Refresh(engine);
#ifdef __EMSCRIPTEN__
  // A page cannot wait for events: while it is away its loop skips frames
  // (isAsleep) with the sound paused, and the first frame back is an ordinary one.
  if (isAsleep() != soundPaused_) {
    soundPaused_ = isAsleep();
    if (soundPaused_) {
      engine.audio().device().Pause();
    } else {
      engine.audio().device().Resume();
      lastCounter_ = 0;
    }
  }
  return open;
#endif
  if (!open || !isAsleep()) return open;
  // Asleep: no frames, no drawing, no sound, until the game is in front again.
  engine.audio().device().Pause();
  while (open && isAsleep())
    if (SDL_WaitEventTimeout(&e, 500)) open = Handle(engine, e) && open;
  engine.audio().device().Resume();
  // The time away is not game time: the next frame is an ordinary one.
  lastCounter_ = 0;
  input_.SetScreen(CurrentScreen());
  return open;
}

float WindowBackend::NextFrameSeconds() {
  const Uint64 now = SDL_GetPerformanceCounter();
  float dt = 1.0f / 60.0f;
  if (lastCounter_ != 0)
    dt = static_cast<float>(static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency()));
  lastCounter_ = now;
  // A stall (a dragged window, a phone waking) counts as one long frame at most.
  return std::clamp(dt, 0.0f, 0.1f);
}

void WindowBackend::Present(Engine& engine) {
  const Screen s = CurrentScreen();
  input_.SetScreen(s);
  // A frame that shows just what the window shows is neither drawn nor
  // presented; the loop's pacing waits out the display period all the same.
  if (Drawer(engine).DrawChanged(engine, s)) SDL_RenderPresent(renderer_);
}

bool WindowBackend::Screenshot(Engine& engine, const std::filesystem::path& file, std::string* error) {
  const Screen s = CurrentScreen();
  Drawer(engine).Draw(engine, s);
  const int w = static_cast<int>(s.pixelWidth), h = static_cast<int>(s.pixelHeight);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) {
    *error = SDL_GetError();
    return false;
  }
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  if (!ok) *error = std::string("cannot read the window back: ") + SDL_GetError();
  else ok = SavePng(shot, file, error);
  SDL_FreeSurface(shot);
  return ok;
}

}  // namespace kick
