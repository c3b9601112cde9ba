#pragma once
/// The bounds outside data is held to: what a scene may give to drawing, how
/// large a picture may be before it is decoded, and how much any file may make
/// the game read or build. Every bound is checked once, where the data comes in,
/// with the object and field named; the drawer converts with ToInt anyway, so a
/// value set while the game runs can never overflow a conversion either.
/// docs/scene-format.md lists them for scene authors.
#include <climits>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fields.h"

namespace kick {

class Component;
struct UiLayout;

namespace limits {

/// Degrees either way: a hundred turns and more, far below where a float stops
/// telling one degree from the next.
inline constexpr float kMaxRotation = 36000;
/// Scene units on each side of a world sprite (the window shows 10 units high,
/// about 18 wide at 16:9 and 36 at 32:9). A turned sprite is drawn through a
/// picture of its whole size on screen, so this bounds that picture.
inline constexpr float kMaxSpriteSize = 40;
/// Logical pixels (the canvas is 1920x1080): a UI element's offset and size
/// on each axis, and its inset either way.
inline constexpr float kMaxUiExtent = 8192;
/// Anchor and pivot are fractions of a rectangle; a little outside 0..1 is a
/// placement trick, far outside is a mistake.
inline constexpr float kMaxUiFraction = 16;
/// Text: font size in logical pixels, outline in logical pixels, bytes, lines.
inline constexpr float kMaxFontSize = 512;
inline constexpr float kMaxOutline = 32;
inline constexpr std::size_t kMaxTextBytes = 4096;
inline constexpr std::size_t kMaxTextLines = 64;
/// Pixels on either side of a picture file, read from its header before it is
/// decoded: 8192 x 8192 is 256 MiB decoded, the most one picture may cost.
inline constexpr int kMaxImageSide = 8192;
/// An SVG's bytes and elements: SDL_image's rasteriser takes time in proportion
/// to both on every size drawn.
inline constexpr std::size_t kMaxSvgBytes = 4u << 20;
inline constexpr std::size_t kMaxSvgElements = 20000;
/// Components one object may carry (at most one of them a Body).
inline constexpr std::size_t kMaxComponentsPerObject = 64;
/// Bytes of JSON that template copies of one scene may expand to.
inline constexpr std::size_t kMaxExpandedBytes = 32u << 20;
/// Bytes read from one file of each kind.
inline constexpr std::size_t kMaxSceneFileBytes = 16u << 20;
inline constexpr std::size_t kMaxScriptBytes = 4u << 20;
inline constexpr std::size_t kMaxAssetBytes = 64u << 20;

}  // namespace limits

/// `v` rounded towards zero into [lo, hi]; NaN gives `lo`. The one way the
/// drawer turns a float into pixels.
inline int ToInt(double v, int lo = INT_MIN, int hi = INT_MAX) {
  if (!(v >= static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int>(v);
}

/// `v` rounded to the nearest int, into [lo, hi]; NaN gives `lo`.
inline int RoundToInt(double v, int lo = INT_MIN, int hi = INT_MAX) { return ToInt(std::round(v), lo, hi); }

/// The first drawn value of a loaded component (a sprite's size, a text's
/// font size, outline, length or lines) outside its bound, or nothing.
std::optional<FieldProblem> CheckDrawLimits(const Component& c);
/// The same for an object's UI layout; the field is the layout's own ("size").
std::optional<FieldProblem> CheckLayoutLimits(const UiLayout& l);
/// Whether an object's rotation (degrees) is within its bound.
bool RotationWithinLimits(float degrees);

/// Why a PNG file whose first bytes (24 are enough) are `head` must not be
/// decoded: it states a size beyond kMaxImageSide, or none. Nothing for a
/// picture within bounds, one cut short of its header, or not a PNG.
std::optional<std::string> ImageHeaderProblem(std::string_view head);
/// Why an SVG text must not be rasterised (beyond kMaxSvgBytes or
/// kMaxSvgElements), or nothing.
std::optional<std::string> SvgProblem(std::string_view text);

}  // namespace kick
