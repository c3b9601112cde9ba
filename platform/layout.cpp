/*
 * Derives canvas geometry from a window's pixel size and lays rectangles out in it. ForPixels
 * fixes scale and canvas, WithCoveredEdges adds insets, and the other Screen methods compute from
 * those stored fields. UiRect climbs the UI parents to a root, takes its area from RootRect, then
 * applies LayoutRect on the way back down. Results stay in canvas units, y up, until
 * CanvasToPixels flips them.
 */
#include "platform/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"

namespace kick {

Rect Rect::ScaledAboutCenter(float f) const {
  const Vec2 c = center();
  return {c.x - w * f / 2, c.y - h * f / 2, w * f, h * f};
}

Screen Screen::ForPixels(int w, int h) {
  Screen s;
  s.pixelWidth = static_cast<float>(std::max(w, 1));
  s.pixelHeight = static_cast<float>(std::max(h, 1));
  // The smaller ratio wins, so the whole design fits and the other axis gets the surplus: 1024x768
  // gives min(0.533, 0.711), hence a canvas of 1920x1440.
  s.scale = std::min(s.pixelWidth / kDesignWidth, s.pixelHeight / kDesignHeight);
  s.canvasWidth = s.pixelWidth / s.scale;
  s.canvasHeight = s.pixelHeight / s.scale;
  return s;
}

Screen Screen::WithCoveredEdges(float left, float right, float top, float bottom) const {
  // std::clamp would hand NaN straight back, so it is caught first. At a quarter per edge, at
  // least half the canvas stays open on each axis.
  const auto part = [](float f) { return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 0.25f); };
  Screen s = *this;
  s.insets = {part(left) * canvasWidth, part(right) * canvasWidth, part(top) * canvasHeight,
              part(bottom) * canvasHeight};
  return s;
}

Rect Screen::safeArea() const {
  return {(canvasWidth - kDesignWidth) / 2, (canvasHeight - kDesignHeight) / 2, kDesignWidth, kDesignHeight};
}

Rect Screen::picture() const {
  constexpr float kTallest = 3.0f / 4.0f;  // height over width
  const Rect open{insets.left, insets.bottom, canvasWidth - insets.left - insets.right,
                  canvasHeight - insets.bottom - insets.top};
  // A 1080x1920 window has a canvas of 1920x3413; without insets the height is cut to 1440,
  // leaving about 987 below and above.
  const float h = std::min(open.h, open.w * kTallest);
  return {open.x, open.y + (open.h - h) / 2, open.w, h};
}

Vec2 Screen::NormalizedToCanvas(float nx, float ny) const { return {nx * canvasWidth, (1 - ny) * canvasHeight}; }

Vec2 Screen::WorldToCanvas(Vec2 world) const {
  return {canvasWidth / 2 + world.x * kPixelsPerUnit, canvasHeight / 2 + world.y * kPixelsPerUnit};
}

Vec2 Screen::CanvasToPixels(Vec2 p) const { return {p.x * scale, (canvasHeight - p.y) * scale}; }

Rect Screen::CanvasToPixels(const Rect& r) const {
  // The rectangle's upper edge, y + h, becomes its pixel y, because the flip swaps which edge is
  // the origin.
  return {r.x * scale, (canvasHeight - (r.y + r.h)) * scale, r.w * scale, r.h * scale};
}

Rect Screen::visibleWorld() const {
  const float w = canvasWidth / kPixelsPerUnit, h = canvasHeight / kPixelsPerUnit;
  return {-w / 2, -h / 2, w, h};
}

FittedPicture FitPicture(ImageFit fit, float aspect, const Rect& box) {
  FittedPicture f{box, {0, 0, 1, 1}, box.w, box.h};
  // The negated comparisons also catch NaN, and an empty box leaves here before anything divides
  // by its sides.
  if (fit == ImageFit::Stretch || !(aspect > 0) || !std::isfinite(aspect) || !(box.w > 0) || !(box.h > 0)) return f;
  // Wider than the box: a contain fills its width, a cover its height.
  const bool wider = aspect > box.w / box.h;
  if (fit == ImageFit::Contain) {
    const float w = wider ? box.w : box.h * aspect, h = wider ? box.w / aspect : box.h;
    f.dst = {box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h};
    f.fullW = w;
    f.fullH = h;
    return f;
  }
  // A picture of aspect 2 in a 100x100 box is 200x100 in full; half its width shows, starting a
  // quarter in.
  f.fullW = wider ? box.h * aspect : box.w;
  f.fullH = wider ? box.h : box.w / aspect;
  const float shownW = box.w / f.fullW, shownH = box.h / f.fullH;
  f.part = {(1 - shownW) / 2, (1 - shownH) / 2, shownW, shownH};
  return f;
}

float CoverScale(Vec2 size, Vec2 center, float degrees, const Rect& view) {
  const float w = std::fabs(size.x), h = std::fabs(size.y);
  if (!(w > 0) || !(h > 0)) return 1;
  // Every corner of the view, seen in the sprite's own turned frame, must lie
  // within the grown sprite's half-extents.
  float k = 1;
  for (const Vec2 corner : {Vec2{view.x, view.y}, Vec2{view.x + view.w, view.y}, Vec2{view.x, view.y + view.h},
                            Vec2{view.x + view.w, view.y + view.h}}) {
    const Vec2 d = (corner - center).Rotated(-degrees);
    // A corner 9 units off centre along a 10 unit wide sprite needs 2 * 9 / 10 = 1.8. One factor
    // serves both axes, so the largest demand wins.
    k = std::max({k, 2 * std::fabs(d.x) / w, 2 * std::fabs(d.y) / h});
  }
  // A minute size can push the quotient to infinity; the sprite then keeps its own size.
  return std::isfinite(k) ? k : 1;
}

Rect LayoutRect(const UiLayout& l, const Rect& parent) {
  if (l.stretch) {
    // An inset larger than half the parent collapses the element to a line
    // rather than turning it inside out.
    const float ix = std::min(l.inset, parent.w / 2), iy = std::min(l.inset, parent.h / 2);
    // A negative inset passes the min untouched and grows the element beyond its parent.
    return {parent.x + ix, parent.y + iy, parent.w - 2 * ix, parent.h - 2 * iy};
  }
  // The anchor picks a point of the parent, the offset shifts it, and the element's pivot lands
  // there. With parent width 1920, anchor 1, offset -20, pivot 1 and size 200, x is 1700 and the
  // right edge 1900.
  const Vec2 at{parent.x + l.anchor.x * parent.w + l.offset.x, parent.y + l.anchor.y * parent.h + l.offset.y};
  return {at.x - l.pivot.x * l.size.x, at.y - l.pivot.y * l.size.y, l.size.x, l.size.y};
}

Rect RootRect(const UiLayout& l, const Screen& screen) {
  // safeArea takes precedence over fullScreen; with neither set the root lies in the picture,
  // clear of the insets.
  if (l.safeArea) return screen.safeArea();
  return l.fullScreen ? screen.canvas() : screen.picture();
}

Rect UiRect(const GameObject& o, const Screen& screen) {
  if (!o.ui()) return screen.canvas();
  const GameObject* p = o.parent();
  // A parent without a layout ends the climb, so its child is laid out as a root.
  const Rect parent = p && p->ui() ? UiRect(*p, screen) : RootRect(*o.ui(), screen);
  return LayoutRect(*o.ui(), parent);
}

int RasterBucket(float pixels) {
  if (!(pixels > 16)) return 16;  // also catches NaN
  const float capped = std::min(pixels, 8192.0f);
  // Capping first keeps infinity out of the shift. For 300 the power is 256 and the step 32,
  // giving 320; below 256 the step stays 16.
  const int pow2 = 1 << static_cast<int>(std::floor(std::log2(capped)));
  const int step = std::max(16, pow2 / 8);
  return static_cast<int>(std::ceil(capped / static_cast<float>(step))) * step;
}

}  // namespace kick
