#include "platform/sdl/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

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

/// Left to itself, SDL shows a software renderer's frames through a texture
/// of the accelerated renderer, which here is the same CPU rasteriser again
/// (and loading it is most of a cold start); the window system's own copy is
/// cheaper.
void KeepFrameOnWindowSystem() {
  if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

std::string NameOf(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && info.name ? info.name : "unknown";
}

/// Mesa's reading of a boolean environment variable.
bool EnvTrue(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return false;
  const std::string s = Lower(v);
  return s == "1" || s == "true" || s == "yes" || s == "y";
}

}  // namespace

GpuFacts ReadGpuFacts() {
  GpuFacts f;
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  f.playerChose = asked && *asked;
  f.glForcedSoftware = EnvTrue("LIBGL_ALWAYS_SOFTWARE");
  const char* display = std::getenv("DISPLAY");
  const std::string_view d = display ? display : "";
  f.glElsewhere = EnvTrue("LIBGL_ALWAYS_INDIRECT") || (!d.empty() && d[0] != ':' && d.rfind("unix:", 0) != 0 &&
                                                       d[0] != '/');
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory("/dev", ec)) return f;
  f.devicesKnown = true;
  for (fs::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("renderD", 0) == 0) f.renderNode = true;
  ec.clear();
  for (fs::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("nvidia", 0) == 0) f.nvidiaDevice = true;
#endif
  return f;
}

EarlyChoice ChooseBeforeGl(const GpuFacts& f) {
  // NVIDIA's own GL ignores Mesa's variable and may run without a render
  // node, and another machine's X server may draw GL on its own GPU; only
  // the renderer string can tell.
  if (f.playerChose || !f.devicesKnown || f.nvidiaDevice || f.glElsewhere) return {};
  if (f.glForcedSoftware) return {true, "LIBGL_ALWAYS_SOFTWARE makes OpenGL rasterise on the CPU"};
  if (!f.renderNode) return {true, "no GPU render node, so OpenGL would rasterise on the CPU"};
  return {};
}

bool IsSoftwareRasterizer(std::string_view glRenderer) {
  const std::string s = Lower(glRenderer);
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic"})
    if (s.find(name) != std::string::npos) return true;
  return false;
}

ChosenRenderer CreateWindowRenderer(SDL_Window* window, bool vsync) {
  ChosenRenderer out;
  const Uint32 vsyncFlag = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  const GpuFacts facts = ReadGpuFacts();
  const bool playerChose = facts.playerChose;
  if (const EarlyChoice early = ChooseBeforeGl(facts); early.software) {
    KeepFrameOnWindowSystem();
    out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsyncFlag);
    if (out.renderer) {
      out.line = "Renderer: software, with the frame kept (" + early.why + ")";
      return out;
    }
    // Whatever stopped it, the accelerated renderer below may still work.
  }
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
  KeepFrameOnWindowSystem();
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
