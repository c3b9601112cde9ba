#include "platform/sdl/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <system_error>

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#define KICKABOUT_PROC_MAPS 1
#endif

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

/// A /proc file whole (its size is not known up front); "" when unreadable.
std::string ReadProcFile(const char* path) {
  std::string text;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return text;
  char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  std::fclose(f);
  return text;
}

/// A maps line's address range, permissions and path ("" for none).
bool ParseMapsLine(std::string_view line, MappedRange* range, std::string* perms, std::string* path) {
  std::istringstream in{std::string(line)};
  std::string addresses, offset, device, inode;
  if (!(in >> addresses >> *perms >> offset >> device >> inode)) return false;
  const std::size_t dash = addresses.find('-');
  if (dash == std::string::npos) return false;
  std::uintptr_t start = 0, end = 0;
  try {
    start = static_cast<std::uintptr_t>(std::stoull(addresses.substr(0, dash), nullptr, 16));
    end = static_cast<std::uintptr_t>(std::stoull(addresses.substr(dash + 1), nullptr, 16));
  } catch (...) {
    return false;
  }
  if (end <= start) return false;
  *range = {start, end - start};
  std::getline(in >> std::ws, *path);
  return true;
}

/// The GL driver a probe loaded stays mapped for good (libLLVM and Mesa's
/// drivers are never unloaded), and every page of it the probe touched
/// counts as this process's memory for the rest of the session: with
/// llvmpipe, tens of megabytes of code the software renderer never runs.
/// Those pages are the files' own, so they are given back; a page used
/// again (at exit, say) is read back in.
void GiveBackLibrariesLoadedSince(const std::set<std::string>& before) {
#ifdef KICKABOUT_PROC_MAPS
  for (const MappedRange& r : UnwritableMappingsOfFilesNotIn(ReadProcFile("/proc/self/maps"), before))
    if (!HoldsPagesOfItsOwn(r)) madvise(reinterpret_cast<void*>(r.start), r.length, MADV_DONTNEED);
#else
  (void)before;
#endif
}

}  // namespace

std::set<std::string> MappedFiles() {
  std::set<std::string> files;
#ifdef KICKABOUT_PROC_MAPS
  std::istringstream in(ReadProcFile("/proc/self/maps"));
  MappedRange range;
  std::string line, perms, path;
  while (std::getline(in, line))
    if (ParseMapsLine(line, &range, &perms, &path) && !path.empty() && path[0] == '/') files.insert(path);
#endif
  return files;
}

std::vector<MappedRange> UnwritableMappingsOfFilesNotIn(std::string_view maps, const std::set<std::string>& before) {
  std::vector<MappedRange> out;
  while (!maps.empty()) {
    const std::size_t end = std::min(maps.find('\n'), maps.size());
    const std::string_view line = maps.substr(0, end);
    maps.remove_prefix(std::min(end + 1, maps.size()));
    MappedRange range;
    std::string perms, path;
    if (!ParseMapsLine(line, &range, &perms, &path)) continue;
    // Only a file's own mapping (not the heap, a stack or a deleted file)
    // can be read back, and only an unwritable one cannot change meanwhile.
    if (!path.empty() && path[0] == '/' && path.find(" (deleted)") == std::string::npos && perms.size() >= 4 &&
        perms[0] == 'r' && perms[1] != 'w' && perms[3] == 'p' && before.count(path) == 0)
      out.push_back(range);
  }
  return out;
}

bool HoldsPagesOfItsOwn(const MappedRange& range) {
#ifdef KICKABOUT_PROC_MAPS
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0 || range.start % static_cast<std::uintptr_t>(pageSize) != 0) return true;
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  // One 64-bit word a page: bit 63 present, 62 swapped out, 61 the file's
  // page (or shared); present and not the file's is a copy of our own.
  constexpr std::uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62, kFilePage = 1ull << 61;
  const std::uintptr_t pages = (range.length + static_cast<std::size_t>(pageSize) - 1) / static_cast<std::size_t>(pageSize);
  std::uint64_t words[512];
  bool own = false;
  for (std::uintptr_t done = 0; done < pages && !own;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uintptr_t>(pages - done, std::size(words)));
    const off_t at = static_cast<off_t>((range.start / static_cast<std::uintptr_t>(pageSize) + done) * sizeof words[0]);
    const ssize_t got = pread(fd, words, n * sizeof words[0], at);
    if (got != static_cast<ssize_t>(n * sizeof words[0])) {
      own = true;  // unreadable: assume the worst
      break;
    }
    for (std::size_t i = 0; i < n && !own; ++i)
      own = (words[i] & kSwapped) != 0 || ((words[i] & kPresent) != 0 && (words[i] & kFilePage) == 0);
    done += n;
  }
  close(fd);
  return own;
#else
  (void)range;
  return true;
#endif
}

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
  const std::set<std::string> mappedBefore = playerChose ? std::set<std::string>{} : MappedFiles();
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
    GiveBackLibrariesLoadedSince(mappedBefore);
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
