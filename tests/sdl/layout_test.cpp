// Screen arithmetic on the window shapes the game ships to: a 16:9 desktop, a
// 19.5:9 phone and a 4:3 tablet.
#include <cctype>
#include <ostream>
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

INSTANTIATE_TEST_SUITE_P(Shapes, EveryShape, ::testing::ValuesIn(kShapes), [](const auto& info) {
  std::string n;
  for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return n;
});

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
