/*
 * Counts the users of SDL_ttf and SDL_image to start and stop them once, and draws a scene off
 * screen on request. A screenshot first has Prepare build the surface, its software renderer and
 * the drawer, which are kept for later calls, then draws the scene and saves the surface.
 */
#include "platform/sdl/backends.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <string>

#include "platform/engine.h"
#include "platform/sdl/drawer.h"

namespace kick {

namespace {

int g_libraryUsers = 0;

}  // namespace

SdlLibraries::SdlLibraries() {
  if (g_libraryUsers == 0) {
    if (TTF_Init() != 0) {
      error_ = std::string("SDL_ttf: ") + TTF_GetError();
      return;
    }
    // PNG support is built in or loaded on demand; SVG needs no start-up.
    IMG_Init(IMG_INIT_PNG);
  }
  ++g_libraryUsers;
  ok_ = true;
}

SdlLibraries::~SdlLibraries() {
  // A failed start was never counted, so it must not lower the count.
  if (!ok_) return;
  if (--g_libraryUsers == 0) {
    IMG_Quit();
    TTF_Quit();
  }
}

// --- headless -----------------------------------------------------------------

HeadlessBackend::HeadlessBackend(int fps, int width, int height)
    : fps_(std::max(fps, 1)), width_(std::clamp(width, 1, 8192)), height_(std::clamp(height, 1, 8192)) {
  input_.SetScreen(Screen::ForPixels(width_, height_));
}

HeadlessBackend::~HeadlessBackend() {
  // Teardown runs in reverse order of creation: the drawer uses the renderer, which draws into the
  // surface.
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool HeadlessBackend::Prepare(Engine& engine, std::string* error) {
  if (!libs_.ok()) {
    *error = libs_.error();
    return false;
  }
  if (!surface_) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
      *error = std::string("cannot make the picture surface: ") + SDL_GetError();
      return false;
    }
  }
  if (!renderer_) {
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
      *error = std::string("cannot make the software renderer: ") + SDL_GetError();
      return false;
    }
  }
  // A drawer is bound to one engine's assets and log, so a different engine gets a new one.
  if (!drawer_ || drawerEngine_ != &engine) {
    drawer_ = std::make_unique<SceneDrawer>(renderer_, engine.assets(), engine.log());
    drawerEngine_ = &engine;
  }
  return true;
}

bool HeadlessBackend::Screenshot(Engine& engine, const std::filesystem::path& file, std::string* error) {
  if (!Prepare(engine, error)) return false;
  drawer_->Draw(engine, Screen::ForPixels(width_, height_));
  // SDL may queue drawing commands; presenting carries them out, so the surface holds the picture
  // before it is saved.
  SDL_RenderPresent(renderer_);
  return SavePng(surface_, file, error);
}

}  // namespace kick
