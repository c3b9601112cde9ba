#pragma once
/// Screen arithmetic: how the 1920x1080 design fits a window of any shape, where
/// a UI element's rectangle lies, and where a world position shows on screen.
///
/// Two coordinate systems meet here:
///  - canvas: logical pixels, origin at the bottom left, y up (as UiLayout and the
///    world use). The canvas covers the whole window, so it is 1080 high at 16:9
///    and wider (phones) or taller (tablets) elsewhere, never smaller than the
///    1920x1080 design, which sits in its middle;
///  - pixels: the window's output pixels, origin at the top left, y down (as SDL
///    draws and reports pointers).
#include "platform/math.h"

namespace kick {

class GameObject;
struct UiLayout;

inline constexpr float kDesignWidth = 1920;
inline constexpr float kDesignHeight = 1080;
/// The world camera shows 10 scene units across the 1080 design pixels.
inline constexpr float kPixelsPerUnit = kDesignHeight / 10.0f;

/// An axis-aligned rectangle: x, y is its bottom left in canvas coordinates, or
/// its top left in pixel coordinates (see PixelRect).
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  /// Edges count as inside on the left and bottom only, so two touching
  /// rectangles never both claim a point.
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  Vec2 center() const { return {x + w / 2, y + h / 2}; }
  /// The same rectangle grown (or shrunk, for negative d) by d on each side.
  Rect Grown(float dx, float dy) const { return {x - dx, y - dy, w + 2 * dx, h + 2 * dy}; }
  /// Scaled about its centre.
  Rect ScaledAboutCenter(float f) const;
  bool operator==(const Rect&) const = default;
};

/// The edges of a window that something else covers (a phone's notch, rounded
/// corners, the home bar), in logical pixels of the canvas.
struct Insets {
  float left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Insets&) const = default;
};

/// How one window shows the game.
struct Screen {
  float pixelWidth = kDesignWidth, pixelHeight = kDesignHeight;
  /// Output pixels per logical pixel: min(W/1920, H/1080).
  float scale = 1;
  /// The canvas in logical pixels: W/scale x H/scale.
  float canvasWidth = kDesignWidth, canvasHeight = kDesignHeight;
  /// What is covered at each edge; only the picture keeps clear of it.
  Insets insets;

  /// A window of `w` x `h` output pixels; a degenerate (minimised) window is
  /// taken as one pixel so nothing divides by zero.
  static Screen ForPixels(int w, int h);
  /// The same screen with its edges covered by these fractions of its width
  /// (left, right) and height (top, bottom). Each is held to 0..0.25 and NaN
  /// counts as 0: a notch never hides more than a strip of the screen.
  Screen WithCoveredEdges(float left, float right, float top, float bottom) const;

  Rect canvas() const { return {0, 0, canvasWidth, canvasHeight}; }
  /// The part of the canvas the scenes' pictures are made for: the canvas less
  /// its covered edges, but no taller than 4:3, centred. On a window turned to
  /// portrait the corner controls sit at the corners of the picture, not out
  /// beyond it; on a phone with a notch they sit clear of the notch.
  Rect picture() const;
  /// The centred 1920x1080 area that every window shows.
  Rect safeArea() const;
  /// A point of the window given as 0..1 fractions, y down (SDL touch style).
  Vec2 NormalizedToCanvas(float nx, float ny) const;
  /// A world position (scene units, (0,0) in the middle of the screen).
  Vec2 WorldToCanvas(Vec2 world) const;
  /// A canvas point in output pixels.
  Vec2 CanvasToPixels(Vec2 p) const;
  /// A canvas rectangle in output pixels, as a top-left rectangle.
  Rect CanvasToPixels(const Rect& r) const;
  /// The part of the world the window shows, in scene units (bottom left, y up):
  /// 10 units high at 16:9, more on taller screens, wider on wider ones.
  Rect visibleWorld() const;
};

/// How a picture fills a rectangle of another shape.
enum class ImageFit {
  /// Drawn to the rectangle's shape; its proportions are lost.
  Stretch,
  /// As large as fits inside the rectangle, centred; bars of nothing on two sides.
  Contain,
  /// As small as covers the rectangle, centred; what reaches beyond it is cut off.
  Cover,
};

/// A picture fitted into a box.
struct FittedPicture {
  /// Where it is drawn (canvas coordinates); never beyond the box.
  Rect dst;
  /// The part of the picture shown there, as fractions of its width and height
  /// from its top left: all of it except where a cover crops.
  Rect part{0, 0, 1, 1};
  /// How large the whole picture is at the scale drawn (logical pixels), the
  /// size it has to be rasterised at to look sharp.
  float fullW = 0, fullH = 0;
};

/// Fits a picture of proportions `aspect` (width over height) into `box`. An
/// unknown aspect (0, negative, NaN) stretches, as nothing better is known.
FittedPicture FitPicture(ImageFit fit, float aspect, const Rect& box);

/// How much a world sprite `size` units large, centred on `center` and turned
/// `degrees` counter-clockwise, has to grow (keeping its proportions) to cover
/// `view` (see Screen::visibleWorld); never less than 1, so it is never drawn
/// smaller than authored.
float CoverScale(Vec2 size, Vec2 center, float degrees, const Rect& view);

/// What a root element (one without a UI parent) is laid out in: the whole
/// canvas, or the centred design area when it asks for the safe area.
Rect RootRect(const UiLayout& l, const Screen& screen);
/// The rectangle of an element laid out by `l` inside `parent` (canvas coordinates).
Rect LayoutRect(const UiLayout& l, const Rect& parent);
/// The canvas rectangle of a UI object: laid out in its parent's rectangle when
/// the parent is a UI element, in the whole canvas otherwise. An object without
/// a layout gets the canvas.
Rect UiRect(const GameObject& o, const Screen& screen);

/// The pixel size a vector picture is rasterised at when it is drawn `pixels`
/// large: rounded up to a coarse step (about 1/8 of its power of two), so a
/// picture whose size wobbles is not rasterised again every frame.
int RasterBucket(float pixels);

}  // namespace kick
