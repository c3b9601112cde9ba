// Screen arithmetic on the window shapes the game ships to: a 16:9 desktop, a
// 19.5:9 phone and a 4:3 tablet.
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <utility>
#include <gtest/gtest.h>

#include "platform/layout.h"
#include "platform/object.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

struct Shape {
  const char* name;
  int w, h;
  float scale, canvasW, canvasH;
};

// gtest would otherwise print a shape as its raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

/// A test's name from its shape's ("tablet 4:3" gives tablet_4_3).
std::string ShapeTestName(const ::testing::TestParamInfo<Shape>& param) {
  std::string n;
  for (const char* c = param.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return n;
}

constexpr Shape kShapes[] = {
    {"desktop 16:9", 1280, 720, 720.0f / 1080, 1920, 1080},
    {"phone 19.5:9", 2532, 1170, 1170.0f / 1080, 2337.2307f, 1080},
    {"tablet 4:3", 2048, 1536, 2048.0f / 1920, 1920, 1440},
};

class EveryShape : public ::testing::TestWithParam<Shape> {};

TEST_P(EveryShape, CanvasCoversTheWindowWithTheDesignCentred) {
  const Shape& sh = GetParam();
  const Screen s = Screen::ForPixels(sh.w, sh.h);
  EXPECT_FLOAT_EQ(s.scale, sh.scale);
  EXPECT_NEAR(s.canvasWidth, sh.canvasW, 0.01f);
  EXPECT_NEAR(s.canvasHeight, sh.canvasH, 0.01f);
  // Never smaller than the design, in both directions.
  EXPECT_GE(s.canvasWidth, 1920 - 0.01f);
  EXPECT_GE(s.canvasHeight, 1080 - 0.01f);
  const Rect safe = s.safeArea();
  EXPECT_NEAR(safe.x * 2 + safe.w, s.canvasWidth, 0.01f);
  EXPECT_NEAR(safe.y * 2 + safe.h, s.canvasHeight, 0.01f);
  // The canvas's corners are the window's corners.
  const Rect px = s.CanvasToPixels(s.canvas());
  EXPECT_NEAR(px.x, 0, 0.01f);
  EXPECT_NEAR(px.y, 0, 0.01f);
  EXPECT_NEAR(px.w, sh.w, 0.05f);
  EXPECT_NEAR(px.h, sh.h, 0.05f);
}

TEST_P(EveryShape, CornerAnchoredElementsStayInTheirCorners) {
  const Shape& sh = GetParam();
  const Screen s = Screen::ForPixels(sh.w, sh.h);
  struct Case {
    Vec2 anchor;
    Vec2 offset;
    Vec2 expectTopLeftPixel;  // in window pixels, 20 logical px in from the corner
  };
  const float m = 20 * s.scale, size = 100 * s.scale;
  const Case cases[] = {
      {{0, 1}, {20, -20}, {m, m}},
      {{1, 1}, {-20, -20}, {sh.w - m - size, m}},
      {{0, 0}, {20, 20}, {m, sh.h - m - size}},
      {{1, 0}, {-20, 20}, {sh.w - m - size, sh.h - m - size}},
  };
  for (const Case& c : cases) {
    UiLayout l;
    l.anchor = c.anchor;
    l.pivot = c.anchor;  // pivot at the same corner: the element hugs it
    l.offset = c.offset;
    l.size = {100, 100};
    const Rect px = s.CanvasToPixels(LayoutRect(l, s.canvas()));
    EXPECT_NEAR(px.x, c.expectTopLeftPixel.x, 0.05f) << sh.name << " anchor " << c.anchor.x << "," << c.anchor.y;
    EXPECT_NEAR(px.y, c.expectTopLeftPixel.y, 0.05f) << sh.name << " anchor " << c.anchor.x << "," << c.anchor.y;
    EXPECT_NEAR(px.w, size, 0.05f);
  }
}

TEST_P(EveryShape, WorldOriginIsTheScreenCentreAtTenUnitsPerDesignHeight) {
  const Shape& sh = GetParam();
  const Screen s = Screen::ForPixels(sh.w, sh.h);
  const Vec2 origin = s.CanvasToPixels(s.WorldToCanvas({0, 0}));
  EXPECT_NEAR(origin.x, sh.w / 2.0f, 0.05f);
  EXPECT_NEAR(origin.y, sh.h / 2.0f, 0.05f);
  // Five units up is the top edge of the design area; y grows upwards in the world.
  const Vec2 top = s.CanvasToPixels(s.WorldToCanvas({0, 5}));
  EXPECT_NEAR(origin.y - top.y, 540 * s.scale, 0.05f);
  const Vec2 right = s.CanvasToPixels(s.WorldToCanvas({1, 0}));
  EXPECT_NEAR(right.x - origin.x, 108 * s.scale, 0.05f);
}

TEST_P(EveryShape, SafeAreaElementsLineUpWithTheWorldOthersWithTheScreen) {
  const Shape& sh = GetParam();
  const Screen s = Screen::ForPixels(sh.w, sh.h);
  test::SceneFixture f;
  auto& hud = f.engine->CreateObject("hud");
  UiLayout l;
  l.anchor = l.pivot = {0.5f, 1};
  l.size = {700, 140};
  l.safeArea = true;
  hud.ui() = l;
  auto& corner = f.engine->CreateObject("corner");
  l.safeArea = false;
  corner.ui() = l;
  const float worldTop = s.CanvasToPixels(s.WorldToCanvas({0, 5})).y;  // top of the design area
  EXPECT_NEAR(s.CanvasToPixels(UiRect(hud, s)).y, worldTop, 0.05f) << sh.name;
  EXPECT_NEAR(s.CanvasToPixels(UiRect(corner, s)).y, 0, 0.05f) << sh.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryShape, ::testing::ValuesIn(kShapes), ShapeTestName);

// Backgrounds on every window shape the game may meet, from a 4:3 tablet to a
// 21:9 monitor and a phone held upright.
constexpr Shape kBackgroundShapes[] = {
    {"tablet 4:3", 1440, 1080, 0.75f, 1920, 1440},
    {"desktop 16:9", 1920, 1080, 1, 1920, 1080},
    {"wide 21:9", 2520, 1080, 1, 2520, 1080},
    {"portrait 9:16", 1080, 1920, 0.5625f, 1920, 3413.3333f},
};

class EveryBackgroundShape : public ::testing::TestWithParam<Shape> {};

constexpr float kAspects[] = {16.0f / 9, 1, 0.5f, 21.0f / 9};

TEST_P(EveryBackgroundShape, ACoverImageFillsTheWindowInItsOwnProportions) {
  const Shape& sh = GetParam();
  const Screen s = Screen::ForPixels(sh.w, sh.h);
  for (const float aspect : kAspects) {
    const FittedPicture fp = FitPicture(ImageFit::Cover, aspect, s.canvas());
    EXPECT_EQ(fp.dst, s.canvas()) << sh.name << " aspect " << aspect << ": drawn over the whole window, no further";
    EXPECT_NEAR(fp.fullW / fp.fullH, aspect, 1e-4f) << sh.name << " aspect " << aspect;
    EXPECT_GE(fp.part.x, 0);
    EXPECT_GE(fp.part.y, 0);
    EXPECT_LE(fp.part.x + fp.part.w, 1 + 1e-6f);
    EXPECT_LE(fp.part.y + fp.part.h, 1 + 1e-6f);
    // The part shown keeps the picture's scale both ways: no squashing.
    EXPECT_NEAR(fp.part.w * fp.fullW, fp.dst.w, 0.01f) << sh.name << " aspect " << aspect;
    EXPECT_NEAR(fp.part.h * fp.fullH, fp.dst.h, 0.01f) << sh.name << " aspect " << aspect;
    // Centred, and cut on one axis only: as small as covers.
    EXPECT_NEAR(fp.part.x * 2 + fp.part.w, 1, 1e-5f);
    EXPECT_NEAR(fp.part.y * 2 + fp.part.h, 1, 1e-5f);
    EXPECT_TRUE(fp.part.w == 1 || fp.part.h == 1) << sh.name << " aspect " << aspect;
  }
}

TEST_P(EveryBackgroundShape, AContainImageFitsInsideInItsOwnProportions) {
  const Shape& sh = GetParam();
  const Screen s = Screen::ForPixels(sh.w, sh.h);
  const Rect box = s.canvas();
  for (const float aspect : kAspects) {
    const FittedPicture fp = FitPicture(ImageFit::Contain, aspect, box);
    EXPECT_NEAR(fp.dst.w / fp.dst.h, aspect, 1e-4f) << sh.name << " aspect " << aspect;
    EXPECT_EQ(fp.part, (Rect{0, 0, 1, 1}));
    EXPECT_GE(fp.dst.x, box.x - 0.01f);
    EXPECT_GE(fp.dst.y, box.y - 0.01f);
    EXPECT_LE(fp.dst.x + fp.dst.w, box.x + box.w + 0.01f);
    EXPECT_LE(fp.dst.y + fp.dst.h, box.y + box.h + 0.01f);
    EXPECT_TRUE(std::abs(fp.dst.w - box.w) < 0.01f || std::abs(fp.dst.h - box.h) < 0.01f) << "as large as fits";
    EXPECT_NEAR(fp.dst.center().x, box.center().x, 0.01f);
    EXPECT_NEAR(fp.dst.center().y, box.center().y, 0.01f);
  }
}

/// The world rectangle a sprite covers when drawn `k` times its size, turned a
/// multiple of a quarter turn.
Rect SpriteRect(Vec2 size, Vec2 at, bool quarterTurned, float k) {
  const float w = (quarterTurned ? size.y : size.x) * k, h = (quarterTurned ? size.x : size.y) * k;
  return {at.x - w / 2, at.y - h / 2, w, h};
}

TEST_P(EveryBackgroundShape, ACoverScreenSpriteCoversTheVisibleWorldAndKeepsItsShape) {
  const Shape& sh = GetParam();
  const Screen s = Screen::ForPixels(sh.w, sh.h);
  const Rect view = s.visibleWorld();
  EXPECT_NEAR(view.h, sh.canvasH / 108, 0.01f) << "the camera shows 108 logical px a unit";
  EXPECT_NEAR(view.center().x, 0, 1e-4f);
  EXPECT_NEAR(view.center().y, 0, 1e-4f);
  const struct {
    const char* what;
    Vec2 size, at;
    float degrees;
  } cases[] = {
      {"the match's sky", {24, 13.5f}, {0, 0}, 0},
      {"a small square backdrop", {4, 4}, {0, 0}, 0},
      {"a backdrop off the centre", {24, 13.5f}, {3, -2}, 0},
      {"a backdrop turned a quarter", {24, 13.5f}, {0, 0}, 90},
      {"a backdrop mirrored by a negative size", {-24, 13.5f}, {0, 0}, 0},
  };
  for (const auto& c : cases) {
    const float k = CoverScale(c.size, c.at, c.degrees, view);
    const Vec2 size{std::abs(c.size.x), std::abs(c.size.y)};
    EXPECT_GE(k, 1) << sh.name << ", " << c.what << ": never smaller than authored";
    const Rect r = SpriteRect(size, c.at, c.degrees != 0, k);
    const float e = 1e-3f;
    EXPECT_LE(r.x, view.x + e) << sh.name << ", " << c.what;
    EXPECT_LE(r.y, view.y + e) << sh.name << ", " << c.what;
    EXPECT_GE(r.x + r.w, view.x + view.w - e) << sh.name << ", " << c.what;
    EXPECT_GE(r.y + r.h, view.y + view.h - e) << sh.name << ", " << c.what;
    // No larger than it must be: at its authored size, or touching the view's edge.
    const bool touches = std::abs(r.x - view.x) < e || std::abs(r.y - view.y) < e ||
                         std::abs(r.x + r.w - view.x - view.w) < e || std::abs(r.y + r.h - view.y - view.h) < e;
    EXPECT_TRUE(k == 1 || touches) << sh.name << ", " << c.what << " grew " << k << " times";
  }
}

TEST(Layout, TheSkyKeepsItsAuthoredSizeWhereThatAlreadyCovers) {
  // 24 x 13.5 units cover the 17.8 x 10 of 16:9 and the 17.8 x 13.3 of 4:3.
  for (const auto& [w, h] : {std::pair{1920, 1080}, {1440, 1080}, {2048, 1536}})
    EXPECT_EQ(CoverScale({24, 13.5f}, {0, 0}, 0, Screen::ForPixels(w, h).visibleWorld()), 1) << w << "x" << h;
  // Upright, the world is 31.6 units high: the sky grows to that height.
  EXPECT_NEAR(CoverScale({24, 13.5f}, {0, 0}, 0, Screen::ForPixels(1080, 1920).visibleWorld()) * 13.5f, 3413.33f / 108,
              1e-3f);
}

TEST(Layout, UnknownProportionsStretchAndEmptyBoxesStayPut) {
  const Rect box{10, 20, 300, 100};
  for (const float aspect : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()}) {
    for (const ImageFit fit : {ImageFit::Contain, ImageFit::Cover}) {
      const FittedPicture fp = FitPicture(fit, aspect, box);
      EXPECT_EQ(fp.dst, box) << aspect;
      EXPECT_EQ(fp.part, (Rect{0, 0, 1, 1})) << aspect;
    }
  }
  const FittedPicture empty = FitPicture(ImageFit::Cover, 16.0f / 9, {5, 5, 0, 100});
  EXPECT_EQ(empty.dst, (Rect{5, 5, 0, 100}));
  EXPECT_EQ(empty.part, (Rect{0, 0, 1, 1})) << "no division by a zero side";
  EXPECT_EQ(CoverScale({0, 4}, {0, 0}, 0, Screen{}.visibleWorld()), 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryBackgroundShape, ::testing::ValuesIn(kBackgroundShapes), ShapeTestName);

TEST(Layout, ThePictureIsTheWholeCanvasUpTo4By3AndCentredOnTallerWindows) {
  struct Case {
    const char* what;
    int w, h;
    Rect picture;  // logical pixels
  };
  const Case cases[] = {
      {"16:9", 1920, 1080, {0, 0, 1920, 1080}},
      {"21:9", 2520, 1080, {0, 0, 2520, 1080}},
      {"4:3", 1440, 1080, {0, 0, 1920, 1440}},
      // 1920 x 3413.33 canvas: a 1440-high band in its middle.
      {"portrait 9:16", 1080, 1920, {0, (3413.3333f - 1440) / 2, 1920, 1440}},
  };
  for (const Case& c : cases) {
    const Rect p = Screen::ForPixels(c.w, c.h).picture();
    EXPECT_NEAR(p.x, c.picture.x, 0.05f) << c.what;
    EXPECT_NEAR(p.y, c.picture.y, 0.05f) << c.what;
    EXPECT_NEAR(p.w, c.picture.w, 0.05f) << c.what;
    EXPECT_NEAR(p.h, c.picture.h, 0.05f) << c.what;
  }
  // A corner control of a portrait window sits at the picture's corner; a
  // background marked for the whole window spans it.
  test::SceneFixture f;
  const Screen portrait = Screen::ForPixels(1080, 1920);
  GameObject& control = f.engine->CreateObject("Control");
  control.ui() = UiLayout{};
  control.ui()->anchor = control.ui()->pivot = {0, 0};
  control.ui()->size = {190, 190};
  EXPECT_NEAR(UiRect(control, portrait).y, portrait.picture().y, 0.05f);
  GameObject& backdrop = f.engine->CreateObject("Backdrop");
  backdrop.ui() = UiLayout{};
  backdrop.ui()->stretch = backdrop.ui()->fullScreen = true;
  EXPECT_NEAR(UiRect(backdrop, portrait).h, portrait.canvasHeight, 0.05f);
}

TEST(Layout, CoveredEdgesKeepThePictureAndItsCornerControlsClearOfThemButNotTheBackdrop) {
  // A 844x390-point phone at 3 pixels a point with a 47-point notch on either
  // side and a 21-point home bar: the canvas is 2337.2 x 1080 logical pixels.
  const Screen bare = Screen::ForPixels(2532, 1170);
  const Screen phone = bare.WithCoveredEdges(47.0f / 844, 47.0f / 844, 0, 21.0f / 390);
  const float side = 47.0f / 844 * phone.canvasWidth, bottom = 21.0f / 390 * phone.canvasHeight;
  const Rect p = phone.picture();
  EXPECT_NEAR(p.x, side, 0.05f);
  EXPECT_NEAR(p.x + p.w, phone.canvasWidth - side, 0.05f);
  EXPECT_NEAR(p.y, bottom, 0.05f);
  EXPECT_NEAR(p.y + p.h, phone.canvasHeight, 0.05f);

  test::SceneFixture f;
  GameObject& left = f.engine->CreateObject("MoveLeft");
  left.ui() = UiLayout{{0, 0}, {0, 0}, {40, 36}, {190, 190}};
  GameObject& pause = f.engine->CreateObject("ButtonPause");
  pause.ui() = UiLayout{{1, 1}, {1, 1}, {-24, -22}, {100, 100}};
  GameObject& backdrop = f.engine->CreateObject("Backdrop");
  backdrop.ui() = UiLayout{};
  backdrop.ui()->stretch = backdrop.ui()->fullScreen = true;
  EXPECT_NEAR(UiRect(left, phone).x, side + 40, 0.05f);
  EXPECT_NEAR(UiRect(left, phone).y, bottom + 36, 0.05f);
  EXPECT_NEAR(UiRect(pause, phone).x + 100, phone.canvasWidth - side - 24, 0.05f);
  EXPECT_EQ(UiRect(backdrop, phone), phone.canvas());
  // Without covered edges nothing moves.
  EXPECT_EQ(bare.WithCoveredEdges(0, 0, 0, 0).picture(), bare.picture());

  // What a page reports is held to a strip at each edge: nothing negative, no
  // NaN, never more than a quarter of the screen.
  const Screen odd = bare.WithCoveredEdges(-1, std::nanf(""), 3, 0.1f);
  EXPECT_EQ(odd.insets.left, 0);
  EXPECT_EQ(odd.insets.right, 0);
  EXPECT_NEAR(odd.insets.top, bare.canvasHeight / 4, 0.05f);
  EXPECT_NEAR(odd.insets.bottom, bare.canvasHeight / 10, 0.05f);
  EXPECT_GT(odd.picture().w, 0);
  EXPECT_GT(odd.picture().h, 0);
}

TEST(Layout, ChildrenLayOutInTheirParentsRectangle) {
  const Screen s = Screen::ForPixels(1920, 1080);
  test::SceneFixture f;
  GameObject& panel = f.engine->CreateObject("Panel");
  panel.ui() = UiLayout{};
  panel.ui()->size = {800, 400};  // centred: 560..1360 x 340..740
  GameObject& label = f.engine->CreateObject("Label", &panel);
  label.ui() = UiLayout{};
  label.ui()->stretch = true;
  label.ui()->inset = 10;
  GameObject& badge = f.engine->CreateObject("Badge", &panel);
  badge.ui() = UiLayout{{1, 1}, {1, 1}, {-5, -5}, {50, 40}};
  // A UI child of a world object is laid out on the whole canvas.
  GameObject& world = f.engine->CreateObject("World");
  GameObject& hud = f.engine->CreateObject("Hud", &world);
  hud.ui() = UiLayout{{0, 0}, {0, 0}, {0, 0}, {10, 10}};

  EXPECT_EQ(UiRect(panel, s), (Rect{560, 340, 800, 400}));
  EXPECT_EQ(UiRect(label, s), (Rect{570, 350, 780, 380}));
  EXPECT_EQ(UiRect(badge, s), (Rect{1305, 695, 50, 40}));
  EXPECT_EQ(UiRect(hud, s), (Rect{0, 0, 10, 10}));
}

TEST(Layout, InsetLargerThanTheParentCollapsesInsteadOfInverting) {
  UiLayout l;
  l.stretch = true;
  l.inset = 80;
  const Rect r = LayoutRect(l, {0, 0, 100, 60});
  EXPECT_GE(r.w, 0);
  EXPECT_GE(r.h, 0);
}

TEST(Layout, DegenerateWindowDoesNotDivideByZero) {
  const Screen s = Screen::ForPixels(0, 0);
  EXPECT_GT(s.scale, 0);
  EXPECT_TRUE(std::isfinite(s.canvasWidth));
}

TEST(Layout, RasterBucketsCoverTheSizeAndStayCoarse) {
  int last = 0;
  for (float px : {1.0f, 16.0f, 17.0f, 100.0f, 333.0f, 1000.0f, 1920.0f, 4000.0f}) {
    const int b = RasterBucket(px);
    EXPECT_GE(b, px) << px;
    EXPECT_LE(b, px * 1.13f + 16) << px;  // never much more than asked for
    EXPECT_GE(b, last);
    last = b;
  }
  // Sizes that wobble a little share a rasterisation.
  EXPECT_EQ(RasterBucket(1001), RasterBucket(1010));
}

}  // namespace
}  // namespace kick
