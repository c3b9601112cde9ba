/*
 * Compares loaded values and raw file bytes with the constants in limits and returns the first
 * problem found, or nothing. Numeric fields go through Bound, which lets Within decide and Range
 * word the message. The picture checks scan bytes without decoding them. Nothing is clamped or
 * altered here; acting on a problem is left to the caller.
 */
#include "platform/limits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/object.h"
#include "platform/ui.h"

namespace kick {
namespace {

std::string Number(float v) {
  std::string s = std::to_string(v);
  // "64.000000" reads worse than "64".
  if (s.find('.') != std::string::npos) {
    // std::to_string writes six decimals, so 0.5 arrives as "0.500000" and 64 is cut to "64."
    // before the point goes too. Without the test for a point, "100" would lose its own zeros.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// NaN fails every comparison, so it is out of every bound.
bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

std::string Range(float lo, float hi, const char* unit) {
  // An empty unit, as for anchor and pivot, adds no trailing space.
  return "must be within " + Number(lo) + " and " + Number(hi) + (*unit ? std::string(" ") + unit : std::string());
}

std::optional<FieldProblem> Bound(const char* field, Vec2 v, float lo, float hi, const char* unit) {
  if (Within(v.x, lo, hi) && Within(v.y, lo, hi)) return std::nullopt;
  return FieldProblem{field, Range(lo, hi, unit) + " on each axis"};
}

std::optional<FieldProblem> Bound(const char* field, float v, float lo, float hi, const char* unit) {
  if (Within(v, lo, hi)) return std::nullopt;
  return FieldProblem{field, Range(lo, hi, unit)};
}

}  // namespace

std::optional<FieldProblem> CheckDrawLimits(const Component& c) {
  // The range is symmetric because a negative size is accepted; CoverScale takes the absolute
  // value. Component types other than these two pass unchecked.
  if (const auto* s = dynamic_cast<const SpriteRenderer*>(&c))
    return Bound("size", s->size, -limits::kMaxSpriteSize, limits::kMaxSpriteSize, "units");
  if (const auto* t = dynamic_cast<const Text*>(&c)) {
    if (auto p = Bound("size", t->fontSize, 0, limits::kMaxFontSize, "pixels")) return p;
    if (auto p = Bound("outline", t->outline, 0, limits::kMaxOutline, "pixels")) return p;
    const std::string& text = t->text();
    if (text.size() > limits::kMaxTextBytes)
      return FieldProblem{"text", "longer than " + std::to_string(limits::kMaxTextBytes) + " bytes"};
    // Text with n newlines has n + 1 lines, hence >=: 63 newlines make 64 lines and pass, 64 are
    // refused.
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= limits::kMaxTextLines)
      return FieldProblem{"text", "more than " + std::to_string(limits::kMaxTextLines) + " lines"};
  }
  return std::nullopt;
}

std::optional<FieldProblem> CheckLayoutLimits(const UiLayout& l) {
  using namespace limits;
  // Only the first offending field is reported. The inset is checked even when the layout does not
  // stretch.
  if (auto p = Bound("anchor", l.anchor, -kMaxUiFraction, kMaxUiFraction, "")) return p;
  if (auto p = Bound("pivot", l.pivot, -kMaxUiFraction, kMaxUiFraction, "")) return p;
  if (auto p = Bound("offset", l.offset, -kMaxUiExtent, kMaxUiExtent, "pixels")) return p;
  if (auto p = Bound("size", l.size, -kMaxUiExtent, kMaxUiExtent, "pixels")) return p;
  return Bound("inset", l.inset, -kMaxUiExtent, kMaxUiExtent, "pixels");
}

bool RotationWithinLimits(float degrees) { return Within(degrees, -limits::kMaxRotation, limits::kMaxRotation); }

std::optional<std::string> ImageHeaderProblem(std::string_view head) {
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Data without the PNG signature is not judged here, so no problem is reported for other
  // formats.
  if (head.size() < 8 || std::memcmp(head.data(), kPng, 8) != 0) return std::nullopt;
  // Shorter than its header: the decoder gives up at once, as on any damage.
  if (head.size() < 24) return std::nullopt;
  // After the 8 signature bytes come a 4 byte chunk length and the chunk type at 12; width and
  // height follow at 16 and 20, which is why 24 bytes suffice.
  if (head.compare(12, 4, "IHDR") != 0) return "a PNG file without its header";
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // PNG stores the high byte first: 00 00 20 00 reads as 8192. The cast stops a char of 0x80 or
    // more from being sign-extended over the other bytes.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  const std::uint32_t w = be32(16), h = be32(20);
  const auto side = static_cast<std::uint32_t>(limits::kMaxImageSide);
  if (w == 0 || h == 0) return "a PNG file that states no size";
  // Compared unsigned, so a stated side beyond the int range still counts as too large. Exactly
  // 8192 passes.
  if (w > side || h > side) {
    return "a picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels, larger than " +
           std::to_string(side) + "x" + std::to_string(side);
  }
  return std::nullopt;
}

std::optional<std::string> SvgProblem(std::string_view text) {
  // Checking the length first bounds the scan below; the shift by 20 turns bytes into MiB for the
  // message.
  if (text.size() > limits::kMaxSvgBytes)
    return "an SVG file larger than " + std::to_string(limits::kMaxSvgBytes >> 20) + " MiB";
  // Every element opens with '<' and a name; comments, declarations and
  // closing tags count too, which only makes the bound a little stricter.
  std::size_t elements = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    // The count rises only when a character other than '/' follows, so "<a></a>" adds one. The
    // scan stops at the first element over the limit.
    if (at + 1 < text.size() && text[at + 1] != '/' && ++elements > limits::kMaxSvgElements)
      return "an SVG file of more than " + std::to_string(limits::kMaxSvgElements) + " elements";
  }
  return std::nullopt;
}

}  // namespace kick
