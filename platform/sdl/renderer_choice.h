#pragma once
/// Which renderer draws into the window. SDL takes OpenGL wherever a driver
/// exists, even one that rasterises on the CPU (Mesa's llvmpipe on a machine
/// without a GPU, or under a virtual X server), where every layer of every
/// frame costs a core; SDL's own software renderer, with the drawer's kept
/// frame, puts down the same picture for a fraction of that.
#include <SDL.h>

#include <string>
#include <string_view>

namespace kick {

/// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that
/// runs on the CPU: Mesa's llvmpipe, softpipe and swrast, Windows' GDI one.
bool IsSoftwareRasterizer(std::string_view glRenderer);

struct ChosenRenderer {
  SDL_Renderer* renderer = nullptr;
  /// What was chosen and why, one log line.
  std::string line;
};

/// Makes the window's renderer: the accelerated one unless it turns out to
/// rasterise on the CPU, then SDL's software renderer; whatever
/// SDL_RENDER_DRIVER names when the player set it. Nothing in `renderer` and
/// SDL's error in `line` when none could be made.
ChosenRenderer CreateWindowRenderer(SDL_Window* window, bool vsync);

}  // namespace kick
