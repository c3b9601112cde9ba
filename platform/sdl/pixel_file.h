#pragma once
/// The build's drawings of an SVG at the sizes the scenes show it: 32-bit
/// pixels (B, G, R, A in memory, SDL_PIXELFORMAT_BGRA32), deflated in bands of
/// rows that inflate on their own, so a large picture inflates on several
/// threads at once. Decoding a PNG of a full-screen background costs tens of
/// milliseconds in libpng's row filters; this costs a few.
///
///   "KPX1"  u32 width  u32 height  u32 flags (1: every pixel opaque)
///   u32 rows per band  u32 bands   u32 deflated size of each band ...
///   the bands' raw deflate streams, one after the other
///
/// Numbers are little-endian. Nothing in a file is trusted: sizes are bounded,
/// every band must inflate to exactly its rows and end there, and the bands
/// must fill the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kick::pixel_file {

/// No side of a stored picture is larger than this.
constexpr int kMaxSide = 8192;

struct Header {
  int w = 0, h = 0;
  bool opaque = false;
  int bandRows = 0;
  /// Where each band's deflate stream starts in the file, and its length.
  std::vector<std::pair<std::size_t, std::size_t>> bands;
};

/// The header of a file, or nothing when it is not a whole, well-formed one.
std::optional<Header> ReadHeader(std::string_view file);

/// Inflates the picture into `out`, `pitch` bytes a row (at least 4 x width).
/// `threads` at most share the work (1: all on the caller's). False, with
/// `out` partly written, when a band is damaged.
bool Decode(std::string_view file, const Header& header, std::uint8_t* out, int pitch, int threads);

/// A file holding `w` x `h` pixels read from `pixels` (`pitch` bytes a row);
/// the strongest compression inflates fastest, so the build pays for it.
std::string Encode(const std::uint8_t* pixels, int w, int h, int pitch, bool opaque, int level = 9);

}  // namespace kick::pixel_file
