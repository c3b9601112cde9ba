// Where pictures come from and how they fit: the build's prerendered drawings
// against their SVGs, backgrounds and image fits at every window shape, and SVG
// roots the loader takes or turns away.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/sdl/backends.h"
#include "platform/ui.h"
#include "tests/sdl/draw_fixture.h"

namespace kick::test {
namespace {

/// A scene object showing `image` as a square world sprite `size` units wide at (x, 0).
std::string SpriteObject(const std::string& name, const std::string& image, int x, double size) {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 0], "sprite": {"image": ")" + image +
         R"(", "size": [)" + std::to_string(size) + ", " + std::to_string(size) + "]}}";
}

// The build draws every SVG once at its authored size; near that size the game
// shows the drawing, far from it the vector source, rasterised afresh.
TEST_F(DrawTest, ThePrerenderedDrawingServesNearItsSizeAndTheVectorElsewhere) {
  // A 64 x 64 "drawing" that is red where the SVG is blue tells the two apart.
  SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
  std::filesystem::create_directories(f.dir.path() / "prerendered/sprites");
  ASSERT_EQ(IMG_SavePNG(red, (f.dir.path() / "prerendered/sprites/blue.svg.png").string().c_str()), 0);
  SDL_FreeSurface(red);
  // 64 px is 0.59 units at 108 px a unit; 3 units is 324 px, five times as large.
  f.Load("Shot", R"({"objects": [
    {"name": "Near", "position": [-4, 0], "sprite": {"image": "sprites/blue.svg", "size": [0.6, 0.6]}},
    {"name": "Far", "position": [4, 0], "sprite": {"image": "sprites/blue.svg", "size": [3, 3]}}
  ]})");
  HeadlessBackend backend(60);
  const Picture p = Shot(backend);
  ASSERT_TRUE(p.s);
  EXPECT_TRUE(Near(p.At(960 - 432, 540), 255, 0, 0)) << "near its own size: the drawing";
  EXPECT_TRUE(Near(p.At(960 + 432, 540), 0, 0, 255)) << "five times larger: the SVG";
}

// Only the header of a build's drawing is read up front; one that is damaged
// behind a good header must give way to the SVG, not leave a hole.
TEST_F(DrawTest, ADamagedPrerenderedDrawingGivesWayToTheSvg) {
  SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
  const auto good = f.dir.path() / "good.png";
  ASSERT_EQ(IMG_SavePNG(red, good.string().c_str()), 0);
  SDL_FreeSurface(red);
  std::string png = *AssetStore(f.dir.path()).Read("good.png");
  const std::size_t header = 8 + 25;  // signature and IHDR
  ASSERT_GT(png.size(), header + 24);
  std::string flipped = png;
  for (std::size_t i = header + 12; i < flipped.size() - 12; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  const struct {
    const char* sprite;
    std::string drawing;
    int r, g, b;
  } cases[] = {
      {"blue", png.substr(0, header), 0, 0, 255},                                  // cut off after its header
      {"green", flipped, 0, 255, 0},                                               // its image data garbled
      {"white", png.substr(0, header) + std::string(200, '\xab'), 255, 255, 255},  // noise after the header
  };
  std::string objects;
  for (int i = 0; i < 3; ++i) {
    f.dir.Write(std::string("prerendered/sprites/") + cases[i].sprite + ".svg.png", cases[i].drawing);
    objects += std::string(i ? "," : "") +
               SpriteObject(cases[i].sprite, std::string("sprites/") + cases[i].sprite + ".svg", -6 + 6 * i, 0.6);
  }
  f.Load("Shot", R"({"objects": [)" + objects + "]}");
  HeadlessBackend backend(60);
  Shot(backend, "a.png");
  const Picture p = Shot(backend, "b.png");
  ASSERT_TRUE(p.s);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Near(p.At(960 + (-6 + 6 * i) * 108, 540), cases[i].r, cases[i].g, cases[i].b)) << cases[i].sprite;
    EXPECT_EQ(LogCount(std::string("Cannot load prerendered picture \"prerendered/sprites/") + cases[i].sprite +
                       ".svg.png\""),
              1)
        << cases[i].sprite;
  }
  EXPECT_EQ(LogCount("Cannot load sprite"), 0);
}

// A 16:9 backdrop: red, with a blue square in its middle whose drawn shape
// shows whether the picture kept its proportions.
constexpr const char* kBackdropSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90" viewBox="0 0 160 90">)"
    R"(<rect x="0" y="0" width="160" height="90" fill="#ff0000"/>)"
    R"(<rect x="65" y="30" width="30" height="30" fill="#0000ff"/></svg>)";

bool IsBlue(SDL_Color c) { return c.b > 200 && c.r < 60; }

/// How many blue pixels run through (x, y) along a row and along a column.
struct BlueSpan {
  int across = 0, down = 0;
};
BlueSpan BlueRun(const Picture& p, int x, int y) {
  BlueSpan r;
  if (!IsBlue(p.At(x, y))) return r;
  int a = x, b = x;
  while (a > 0 && IsBlue(p.At(a - 1, y))) --a;
  while (b + 1 < p.w() && IsBlue(p.At(b + 1, y))) ++b;
  int c = y, d = y;
  while (c > 0 && IsBlue(p.At(x, c - 1))) --c;
  while (d + 1 < p.h() && IsBlue(p.At(x, d + 1))) ++d;
  return {b - a + 1, d - c + 1};
}

struct WindowShape {
  const char* name;
  int w, h;
};

// Small windows of the shapes a background must cover: 4:3, 16:9, 21:9 and a
// phone held upright.
constexpr WindowShape kWindowShapes[] = {
    {"4:3", 480, 360}, {"16:9", 480, 270}, {"21:9", 630, 270}, {"portrait 9:16", 270, 480}};

// The menu's backdrop is a UI image covering the whole canvas; the match's a
// world sprite covering the visible world. Either must reach every edge of
// every window shape with its square still square.
TEST_F(DrawTest, BackgroundsCoverEveryWindowShapeWithoutStretching) {
  f.dir.Write("sprites/backdrop.svg", kBackdropSvg);
  const struct {
    const char* what;
    const char* object;
  } backgrounds[] = {
      {"cover image", R"({"name": "Bg", "ui": {"stretch": true, "fullScreen": true}, "image": {"sprite": "sprites/backdrop.svg", "fit": "cover"}})"},
      {"cover-screen sprite",
       R"({"name": "Bg", "sprite": {"image": "sprites/backdrop.svg", "size": [16, 9], "coverScreen": true}})"},
  };
  for (const auto& bg : backgrounds) {
    f.Load("Shot", std::string(R"({"objects": [)") + bg.object + "]}");
    for (const WindowShape& shape : kWindowShapes) {
      HeadlessBackend backend(60, shape.w, shape.h);
      const Picture p = Shot(backend);
      ASSERT_TRUE(p.s);
      ASSERT_EQ(p.w(), shape.w);
      const std::string where = std::string(bg.what) + " on " + shape.name;
      for (const auto& [x, y] : {std::pair{0, 0}, {shape.w - 1, 0}, {0, shape.h - 1}, {shape.w - 1, shape.h - 1},
                                {shape.w / 2, 0}, {0, shape.h / 2}})
        EXPECT_TRUE(Near(p.At(x, y), 255, 0, 0, 40)) << where << ": the backdrop reaches (" << x << ", " << y << ")";
      const BlueSpan run = BlueRun(p, shape.w / 2, shape.h / 2);
      EXPECT_GT(run.across, 10) << where << ": the middle of the picture is in the middle of the window";
      EXPECT_NEAR(run.across, run.down, 2) << where << ": the square stays square";
    }
  }
}

// Each fit in a box wider than the picture, with its own look: stretch squashes
// the square, contain leaves the box's ends empty, cover cuts the picture at the
// box's edges and draws nothing past them. preserveAspect, as scenes wrote it
// before, is contain.
TEST_F(DrawTest, ImageFitsStretchContainOrCoverWithinTheirRectangle) {
  f.dir.Write("sprites/backdrop.svg", kBackdropSvg);
  // 640 x 240 at the centre: pixels 640..1280 x 420..660.
  const struct {
    const char* fields;
    int squareW, squareH;
    bool endsFilled;
  } cases[] = {
      {R"("fit": "stretch")", 120, 80, true},
      {R"("fit": "contain")", 80, 80, false},
      {R"("preserveAspect": true)", 80, 80, false},
      {R"("fit": "cover")", 120, 120, true},
  };
  for (const auto& c : cases) {
    f.Load("Shot", std::string(R"({"objects": [{"name": "Box", "ui": {"size": [640, 240]},)") +
                       R"("image": {"sprite": "sprites/backdrop.svg", )" + c.fields + "}}]}");
    HeadlessBackend backend(60);
    const Picture p = Shot(backend);
    ASSERT_TRUE(p.s);
    const BlueSpan run = BlueRun(p, 960, 540);
    EXPECT_NEAR(run.across, c.squareW, 2) << c.fields;
    EXPECT_NEAR(run.down, c.squareH, 2) << c.fields;
    EXPECT_EQ(Near(p.At(645, 540), 255, 0, 0, 40), c.endsFilled) << c.fields << ": the box's left end";
    EXPECT_EQ(Near(p.At(1275, 540), 255, 0, 0, 40), c.endsFilled) << c.fields << ": the box's right end";
    EXPECT_TRUE(Near(p.At(960, 425), 255, 0, 0, 40)) << c.fields << ": the box's top";
    for (const auto& [x, y] : {std::pair{960, 414}, {960, 666}, {634, 540}, {1286, 540}})
      EXPECT_TRUE(Near(p.At(x, y), 0, 0, 0)) << c.fields << ": nothing outside the box at (" << x << ", " << y << ")";
  }
}

TEST_F(DrawTest, AnImageThatAsksForContainAndCoverAtOnceIsRefused) {
  f.dir.Write("sprites/backdrop.svg", kBackdropSvg);
  f.dir.Write("scenes/Both.json", R"({"objects": [{"name": "Bg", "ui": {"stretch": true},
    "image": {"sprite": "sprites/backdrop.svg", "fit": "cover", "preserveAspect": true}}]})");
  EXPECT_FALSE(f.engine->LoadSceneNow("Both"));
  ASSERT_FALSE(f.engine->log().lines().empty());
  const std::string& line = f.engine->log().lines().back();
  EXPECT_NE(line.find("preserveAspect"), std::string::npos) << line;
  EXPECT_NE(line.find("Bg"), std::string::npos) << line;
}

std::string BlueSquareWithRoot(const std::string& root) {
  return root + R"(<rect x="0" y="0" width="64" height="64" fill="#0000ff"/></svg>)";
}

// However the root element states its size, the picture draws.
TEST_F(DrawTest, SvgRootsThatStateTheirSizeInAnyPlainWayDraw) {
  const std::string ns = R"( xmlns="http://www.w3.org/2000/svg")";
  const std::string roots[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- drawn by hand > a bracket in a comment -->\n<svg" + ns +
          R"( width="64" height="64" viewBox="0 0 64 64">)",
      "<svg" + ns + R"( viewBox="0,0,64,64">)",
      "<svg" + ns + R"( width='64px' height='64px'>)",
      "<!DOCTYPE svg>\n<svg" + ns + "\n  width=\"0.5in\"\n  height=\"0.5in\" viewBox=\"0 0 64 64\">",
  };
  std::string objects;
  for (int i = 0; i < 4; ++i) {
    f.dir.Write("sprites/root" + std::to_string(i) + ".svg", BlueSquareWithRoot(roots[i]));
    objects += std::string(i ? "," : "") +
               SpriteObject("S" + std::to_string(i), "sprites/root" + std::to_string(i) + ".svg", -6 + 4 * i, 2);
  }
  f.Load("Shot", R"({"objects": [)" + objects + "]}");
  HeadlessBackend backend(60);
  const Picture p = Shot(backend);
  ASSERT_TRUE(p.s);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Near(p.At(960 + (-6 + 4 * i) * 108, 540), 0, 0, 255)) << roots[i];
  EXPECT_EQ(LogCount("Cannot load"), 0);
}

// Files that look like SVG yet leave nanosvg without a size: SDL_image fails on
// them and keeps what it parsed, so they must be turned away before it sees
// them. The sanitizer build reports the leak; elsewhere SDL's own allocation
// count shows it.
TEST_F(DrawTest, SvgsThatNanosvgCannotSizeAreTurnedAwayWithoutLeaking) {
  const std::string ns = R"( xmlns="http://www.w3.org/2000/svg")";
  const std::string files[] = {
      "<svg" + ns + "></svg>",                                                        // nothing states or draws a size
      "<svg" + ns + R"( width="-4" height="64"><rect width="64" height="64"/></svg>)",  // a negative width
      "<svg" + ns + R"( viewBox="0 0 0 0"/>)",                                        // a viewBox of zeros
      "<svg" + ns + R"( width="64"><rect width="64" height="0"/></svg>)",             // no height, nothing tall drawn
  };
  std::string objects;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "sprites/unsized" + std::to_string(i) + ".svg";
    f.dir.Write(name, files[i]);
    objects += std::string(i ? "," : "") + SpriteObject("S" + std::to_string(i), name, 0, 4) + R"(, {"name": "U)" +
               std::to_string(i) + R"(", "ui": {"size": [300, 300]}, "image": {"sprite": ")" + name +
               R"(", "preserveAspect": true}})";
  }
  // Warm up on a file that fails before SDL_image is asked, so the renderer,
  // the screenshots and SDL's error reporting have made everything they keep.
  f.Load("Warm", R"({"objects": [{"name": "Bad", "sprite": {"image": "sprites/broken.svg", "size": [4, 4]}}]})");
  HeadlessBackend backend(60);
  Shot(backend, "warm1.png");
  Shot(backend, "warm2.png");
  const int before = SDL_GetNumAllocations();
  f.Load("Shot", R"({"objects": [)" + objects + "]}");
  Shot(backend, "a.png");
  Shot(backend, "b.png");
  EXPECT_EQ(SDL_GetNumAllocations(), before) << "pictures that failed to load left SDL allocations behind";
  const Picture p = Shot(backend, "c.png");
  ASSERT_TRUE(p.s);
  EXPECT_TRUE(Near(p.At(960, 540), 0, 0, 0));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(LogCount("Cannot load sprite \"sprites/unsized" + std::to_string(i) + ".svg\""), 1) << files[i];
}

}  // namespace
}  // namespace kick::test
