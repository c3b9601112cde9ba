#include "platform/sdl/svg_source.h"

#include <SDL_image.h>

#include <climits>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/assets.h"
#include "platform/limits.h"

namespace kick {

namespace {

// SDL_image 2.6 sizes an SVG the way nanosvg does: from the root element's
// width and height, else from its viewBox, else from the bounds of what it
// draws. When that comes to nothing (an empty picture, a width of -4, a
// viewBox of zeros) it fails with "Couldn't parse SVG image" and never frees
// the picture it has parsed. So the drawer only hands it files whose root
// element states a size that nanosvg is bound to read the same way: the
// document's first element is its only <svg>, found and taken apart with
// nanosvg's own rules (a tag runs from '<' to the next '>', quotes or not),
// with plain positive numbers for its width and height (in px or an absolute
// unit) or for the size of its viewBox. Anything cleverer is turned away
// unparsed; the game's own art always states all three.

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

/// A plain decimal: an optional minus sign (where `signedOk`), digits, an
/// optional fraction, and no exponent; `rest` gets what follows it.
bool ReadDecimal(std::string_view s, bool signedOk, double* value, std::string_view* rest) {
  std::size_t i = 0;
  const bool minus = signedOk && !s.empty() && s[0] == '-';
  if (minus) ++i;
  double v = 0;
  int digits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) v = v * 10 + (s[i] - '0');
  if (i < s.size() && s[i] == '.') {
    double place = 0.1;
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits, place /= 10) v += (s[i] - '0') * place;
  }
  if (digits == 0 || digits > 12) return false;
  *value = minus ? -v : v;
  *rest = s.substr(i);
  return true;
}

/// A width or height above zero, in pixels (at nanosvg's 96 dots an inch).
bool ReadLength(std::string_view s, double* px) {
  double v;
  std::string_view unit;
  if (!ReadDecimal(s, false, &v, &unit) || !(v > 0)) return false;
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"", 1}, {"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96}};
  for (const auto& [name, scale] : kUnits) {
    if (unit == name) {
      *px = v * scale;
      return true;
    }
  }
  return false;
}

/// Four numbers apart by spaces or commas (the separators every nanosvg reads
/// alike), the last two above zero.
bool ReadViewBox(std::string_view s, SvgSize* size) {
  double v[4];
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      const std::size_t n = s.find_first_not_of(" ,");
      if (n == 0 || n == std::string_view::npos) return false;
      s.remove_prefix(n);
    }
    if (!ReadDecimal(s, k < 2, &v[k], &s)) return false;
  }
  if (!s.empty() || !(v[2] > 0) || !(v[3] > 0)) return false;
  *size = {v[2], v[3]};
  return true;
}

/// The attributes of the document's root <svg> tag, or nothing when its first
/// element is not one or another <svg> follows (nanosvg lets every one of them
/// set the picture's size).
std::optional<std::string_view> RootSvgAttributes(std::string_view doc) {
  // nanosvg reads up to the first NUL.
  doc = doc.substr(0, doc.find('\0'));
  std::optional<std::string_view> root;
  for (std::size_t lt = doc.find('<'); lt != std::string_view::npos; lt = doc.find('<', lt + 1)) {
    const std::size_t gt = doc.find('>', lt + 1);
    if (gt == std::string_view::npos) break;  // nanosvg drops an unfinished tag
    const std::string_view tag = doc.substr(lt + 1, gt - lt - 1);
    lt = gt;
    std::size_t i = 0;
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i < tag.size() && (tag[i] == '?' || tag[i] == '!')) continue;  // prolog, doctype, comment
    std::size_t nameEnd = i;
    while (nameEnd < tag.size() && !IsXmlSpace(tag[nameEnd])) ++nameEnd;
    const bool isSvg = tag.substr(i, nameEnd - i) == "svg";
    if (!root && !isSvg) return std::nullopt;
    if (root && isSvg) return std::nullopt;
    if (!root) root = tag.substr(std::min(nameEnd + 1, tag.size()));
  }
  return root;
}

/// The size an SVG document states in its root element, or nothing when it
/// states none that SDL_image is sure to read (see above).
std::optional<SvgSize> StatedSize(std::string_view doc) {
  const std::optional<std::string_view> attributes = RootSvgAttributes(doc);
  if (!attributes) return std::nullopt;
  // Attributes as nanosvg splits them: a name up to a space or '=', then the
  // value between the next pair of quotes.
  std::optional<std::string_view> width, height, viewBox;
  const std::string_view s = *attributes;
  int count = 0;
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && IsXmlSpace(s[i])) ++i;
    if (i == s.size() || s[i] == '/') break;
    const std::size_t nameFrom = i;
    while (i < s.size() && !IsXmlSpace(s[i]) && s[i] != '=') ++i;
    const std::string_view name = s.substr(nameFrom, i - nameFrom);
    if (i < s.size()) ++i;
    while (i < s.size() && s[i] != '"' && s[i] != '\'') ++i;
    if (i == s.size()) break;
    const char quote = s[i++];
    const std::size_t valueFrom = i;
    while (i < s.size() && s[i] != quote) ++i;
    const std::string_view value = s.substr(valueFrom, i - valueFrom);
    if (i < s.size()) ++i;
    // nanosvg stops reading a tag's attributes after a hundred or so.
    if (++count > 64) return std::nullopt;
    for (auto [key, slot] : {std::pair{"width", &width}, {"height", &height}, {"viewBox", &viewBox}}) {
      if (name != key) continue;
      if (*slot) return std::nullopt;  // said twice: which one counts differs between versions
      *slot = value;
    }
  }
  SvgSize size;
  if (viewBox && !ReadViewBox(*viewBox, &size)) return std::nullopt;
  // A width or height given wins over the viewBox's; without either the
  // viewBox is the size.
  if (width ? !ReadLength(*width, &size.w) : !viewBox) return std::nullopt;
  if (height ? !ReadLength(*height, &size.h) : !viewBox) return std::nullopt;
  return size;
}

struct RwCloser {
  void operator()(SDL_RWops* rw) const {
    if (rw) SDL_RWclose(rw);
  }
};
using RwPtr = std::unique_ptr<SDL_RWops, RwCloser>;

}  // namespace

/// Reads an SVG asset, or returns nothing (with the reason in SDL's error) when
/// it cannot be read or is not a picture SDL_image can safely take.
std::optional<SvgSource> ReadSvg(const AssetStore& assets, const std::string& path) {
  if (!assets.Resolve(path)) {
    SDL_SetError("not a path inside the assets");
    return std::nullopt;
  }
  std::optional<std::string> text = assets.Read(path);
  if (!text) return std::nullopt;
  if (text->size() > static_cast<std::size_t>(INT_MAX)) {
    SDL_SetError("too large");
    return std::nullopt;
  }
  if (const std::optional<std::string> problem = SvgProblem(*text)) {
    SDL_SetError("%s", problem->c_str());
    return std::nullopt;
  }
  const std::optional<SvgSize> size = StatedSize(*text);
  if (!size) {
    SDL_SetError("not an SVG picture that states its size (a width and height, or a viewBox, above zero)");
    return std::nullopt;
  }
  return SvgSource{std::move(*text), *size};
}

/// The picture rasterised `w` pixels wide or `h` high (whichever is not 0).
SurfacePtr RasteriseSvg(const SvgSource& svg, int w, int h) {
  RwPtr rw(SDL_RWFromConstMem(svg.text.data(), static_cast<int>(svg.text.size())));
  return SurfacePtr(rw ? IMG_LoadSizedSVG_RW(rw.get(), w, h) : nullptr);
}

}  // namespace kick
