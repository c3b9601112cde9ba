#include "platform/sdl/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kick {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

/// The GL_RENDERER string of the context an OpenGL renderer just made
/// current, or "" for any other renderer.
std::string GlRendererString(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return "";
  if (!SDL_GL_GetCurrentContext()) return "";
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* s = getString ? getString(kGlRenderer) : nullptr;
  return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

std::string NameOf(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && info.name ? info.name : "unknown";
}

}  // namespace

bool IsSoftwareRasterizer(std::string_view glRenderer) {
  const std::string s = Lower(glRenderer);
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic"})
    if (s.find(name) != std::string::npos) return true;
  return false;
}

ChosenRenderer CreateWindowRenderer(SDL_Window* window, bool vsync) {
  ChosenRenderer out;
  const Uint32 vsyncFlag = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool playerChose = asked && *asked;
  out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsyncFlag);
  if (!out.renderer) {
    out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsyncFlag);
    out.line = out.renderer ? "Renderer: software (no accelerated renderer)" : SDL_GetError();
    return out;
  }
  const std::string gl = GlRendererString(out.renderer);
  const std::string name = NameOf(out.renderer);
  if (playerChose) {
    out.line = "Renderer: " + name + (gl.empty() ? "" : " on " + gl) + ", as SDL_RENDER_DRIVER asks";
    return out;
  }
  if (!IsSoftwareRasterizer(gl)) {
    out.line = "Renderer: " + name + (gl.empty() ? "" : " on " + gl);
    return out;
  }
  SDL_DestroyRenderer(out.renderer);
  // Left to itself, SDL shows a software renderer's frames through a texture
  // of the accelerated renderer, which here is the same CPU rasteriser again;
  // the window system's own copy is cheaper.
  if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsyncFlag);
  if (out.renderer) {
    out.line = "Renderer: software, with the frame kept (" + name + " draws on " + gl + ", which rasterises on the CPU)";
    return out;
  }
  const std::string why = SDL_GetError();
  out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsyncFlag);
  out.line = out.renderer ? "Renderer: " + name + " on " + gl + " (the software renderer failed: " + why + ")"
                          : SDL_GetError();
  return out;
}

}  // namespace kick
