#pragma once
/// Which renderer draws into the window. SDL takes OpenGL wherever a driver
/// exists, even one that rasterises on the CPU (Mesa's llvmpipe on a machine
/// without a GPU, or under a virtual X server), where every layer of every
/// frame costs a core; SDL's own software renderer, with the drawer's kept
/// frame, puts down the same picture for a fraction of that.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kick {

/// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that
/// runs on the CPU: Mesa's llvmpipe, softpipe and swrast, Windows' GDI one.
bool IsSoftwareRasterizer(std::string_view glRenderer);

/// What the machine says about its GPU before any OpenGL library is loaded.
/// Reading the GL renderer string means making a GL context, which loads the
/// driver (with llvmpipe, all of LLVM) and makes SDL create the window again;
/// where these facts already settle the answer, that start-up cost is saved.
struct GpuFacts {
  bool playerChose = false;     ///< SDL_RENDER_DRIVER names a renderer
  bool devicesKnown = false;    ///< a Linux /dev was read (elsewhere nothing is known)
  bool renderNode = false;      ///< /dev/dri/renderD*: a kernel GPU driver Mesa can draw with
  bool nvidiaDevice = false;    ///< /dev/nvidia*: NVIDIA's own driver, which needs no render node
  bool glForcedSoftware = false;  ///< LIBGL_ALWAYS_SOFTWARE is true: Mesa rasterises on the CPU
  /// GL may be drawn by another machine's X server (LIBGL_ALWAYS_INDIRECT, or
  /// a DISPLAY naming a host), whose GPU no local device shows.
  bool glElsewhere = false;
};

GpuFacts ReadGpuFacts();

struct EarlyChoice {
  /// True: take the software renderer without making a GL context; false:
  /// make the accelerated renderer and judge its GL renderer string.
  bool software = false;
  /// Why software, for the log line ("" when not).
  std::string why;
};

/// Decides from the facts alone only where OpenGL could not be anything but
/// a CPU rasteriser; every other case goes to the GL string.
EarlyChoice ChooseBeforeGl(const GpuFacts& facts);

/// A range of this process's address space.
struct MappedRange {
  std::uintptr_t start = 0;
  std::size_t length = 0;
  bool operator==(const MappedRange&) const = default;
};

/// The files mapped into this process now (/proc/self/maps), by path.
std::set<std::string> MappedFiles();

/// From the text of /proc/self/maps: the private, readable, unwritable
/// mappings of files not in `before` (not the heap, a stack or a deleted file).
std::vector<MappedRange> UnwritableMappingsOfFilesNotIn(std::string_view maps, const std::set<std::string>& before);

/// Whether any page of `range` is this process's own (a copy written once,
/// as relocations are, or swapped out) rather than its file's, unmodified;
/// true when that cannot be told. A range holding none loses nothing when
/// dropped: a page used again is read back from the file.
bool HoldsPagesOfItsOwn(const MappedRange& range);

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
