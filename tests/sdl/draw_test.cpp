// What the player sees: headless screenshots of small scenes, read back pixel
// by pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#if KICKABOUT_HAVE_ZLIB
#include <zlib.h>
#endif

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/sdl/backends.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

std::string SquareSvg(const char* fill) {
  return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)") +
         R"(<rect x="0" y="0" width="64" height="64" fill=")" + fill + R"("/></svg>)";
}

struct Picture {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s{nullptr, SDL_FreeSurface};
  int w() const { return s->w; }
  int h() const { return s->h; }
  SDL_Color At(int x, int y) const {
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    Uint32 v;
    std::memcpy(&v, row + x * 4, 4);
    SDL_Color c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
  }
};

Picture Read(const std::filesystem::path& file) {
  Picture p;
  SDL_Surface* raw = IMG_Load(file.string().c_str());
  if (!raw) return p;
  p.s.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(raw);
  return p;
}

::testing::AssertionResult Near(SDL_Color c, int r, int g, int b, int tolerance = 6) {
  if (std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "colour " << int(c.r) << "," << int(c.g) << "," << int(c.b) << " is not "
                                       << r << "," << g << "," << b;
}

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.dir.Write("sprites/blue.svg", SquareSvg("#0000ff"));
    f.dir.Write("sprites/green.svg", SquareSvg("#00ff00"));
    // Passes the loader's look at its first bytes, yet no picture can be made of it.
    f.dir.Write("sprites/broken.svg", "<svg this is no picture");
    f.dir.Write("sprites/white.svg", SquareSvg("#ffffff"));
    f.dir.Write("sprites/halves.svg",
                R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
                R"(<rect x="0" y="0" width="32" height="64" fill="#ff0000"/>)"
                R"(<rect x="32" y="0" width="32" height="64" fill="#0000ff"/></svg>)");
    std::filesystem::create_directories(f.dir.path() / "fonts");
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
      std::filesystem::copy_file(test::BuiltAssets() / "fonts" / font, f.dir.path() / "fonts" / font);
  }
  Picture Shot(HeadlessBackend& backend, const char* name = "shot.png") {
    const auto file = f.dir.path() / name;
    std::string error;
    EXPECT_TRUE(backend.Screenshot(*f.engine, file, &error)) << error;
    return Read(file);
  }
  int LogCount(const std::string& prefix) const {
    const auto& lines = f.engine->log().lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(prefix, 0) == 0;
    }));
  }
  test::SceneFixture f;
};

TEST_F(DrawTest, AScreenshotShowsFlatImagesSpritesInOrderAndNothingInactive) {
  f.Load("Shot", R"({"objects": [
    {"name": "Top", "position": [4, 0], "sprite": {"image": "sprites/green.svg", "size": [1, 1], "order": 1}},
    {"name": "Under", "position": [4, 0], "sprite": {"image": "sprites/blue.svg", "size": [2, 2]}},
    {"name": "Ghost", "active": false, "position": [6, 3], "sprite": {"image": "sprites/green.svg", "size": [1, 1]}},
    {"name": "Left", "ui": {"anchor": [0, 0], "pivot": [0, 0], "size": [960, 1080]}, "image": {"color": [255, 0, 0]}},
    {"name": "Veil", "ui": {"anchor": [0, 0], "pivot": [0, 0], "size": [200, 200]}, "image": {"color": [255, 255, 255, 128]}}
  ]})");
  HeadlessBackend backend(60);
  const Picture p = Shot(backend);
  ASSERT_TRUE(p.s);
  EXPECT_EQ(p.w(), 1920);
  EXPECT_EQ(p.h(), 1080);
  EXPECT_TRUE(Near(p.At(480, 300), 255, 0, 0)) << "the flat image fills the left half";
  EXPECT_TRUE(Near(p.At(959, 540), 255, 0, 0));
  EXPECT_TRUE(Near(p.At(961, 540), 0, 0, 0)) << "and ends in the middle";
  EXPECT_TRUE(Near(p.At(100, 1000), 255, 128, 128, 10)) << "a half-transparent image blends over what is beneath";
  // World (4, 0) is 432 px right of the centre; the higher order is on top,
  // though it comes first in the scene.
  EXPECT_TRUE(Near(p.At(1392, 540), 0, 255, 0));
  EXPECT_TRUE(Near(p.At(1392 + 80, 540), 0, 0, 255));
  EXPECT_TRUE(Near(p.At(1392 + 120, 540), 0, 0, 0)) << "the sprite is its size: 2 units, 216 px";
  EXPECT_TRUE(Near(p.At(960 + 648, 540 - 324), 0, 0, 0)) << "an inactive object is not drawn";
}

TEST_F(DrawTest, WorldSpritesFlipTurnAndTakeTheirTint) {
  f.Load("Shot", R"({"objects": [
    {"name": "Plain", "position": [-6, 0], "sprite": {"image": "sprites/halves.svg", "size": [2, 2]}},
    {"name": "Flipped", "position": [-2, 0], "sprite": {"image": "sprites/halves.svg", "size": [2, 2], "flipX": true}},
    {"name": "Turned", "position": [2, 0], "rotation": 90, "sprite": {"image": "sprites/halves.svg", "size": [2, 2]}},
    {"name": "Tinted", "position": [6, 0], "sprite": {"image": "sprites/white.svg", "size": [2, 2], "color": [0, 255, 0, 128]}}
  ]})");
  HeadlessBackend backend(60);
  const Picture p = Shot(backend);
  ASSERT_TRUE(p.s);
  auto x = [](float world) { return static_cast<int>(960 + world * 108); };
  EXPECT_TRUE(Near(p.At(x(-6) - 50, 540), 255, 0, 0)) << "red half on the left as drawn";
  EXPECT_TRUE(Near(p.At(x(-6) + 50, 540), 0, 0, 255));
  EXPECT_TRUE(Near(p.At(x(-2) - 50, 540), 0, 0, 255)) << "flipped: blue on the left";
  EXPECT_TRUE(Near(p.At(x(-2) + 50, 540), 255, 0, 0));
  // A quarter turn counter-clockwise brings the left (red) half to the bottom.
  EXPECT_TRUE(Near(p.At(x(2), 540 + 50), 255, 0, 0)) << "turned: red below";
  EXPECT_TRUE(Near(p.At(x(2), 540 - 50), 0, 0, 255));
  EXPECT_TRUE(Near(p.At(x(6), 540), 0, 128, 0, 8)) << "white tinted green at half alpha over black";
}

TEST_F(DrawTest, UiImagesTurnWithTheirObjectAndCornersHoldOnAPhone) {
  f.Load("Shot", R"({"objects": [
    {"name": "Bar", "rotation": 90, "ui": {"anchor": [0.5, 0.5], "size": [400, 40]}, "image": {"color": [255, 255, 0]}},
    {"name": "Corner", "ui": {"anchor": [1, 1], "pivot": [1, 1], "size": [100, 100]}, "image": {"color": [255, 0, 255]}},
    {"name": "Ball", "position": [4, 0], "sprite": {"image": "sprites/blue.svg", "size": [1, 1]}}
  ]})");
  HeadlessBackend phone(60, 2340, 1080);
  const Picture p = Shot(phone);
  ASSERT_TRUE(p.s);
  EXPECT_EQ(p.w(), 2340);
  EXPECT_TRUE(Near(p.At(1170, 540 - 150), 255, 255, 0)) << "turned upright: it reaches far above the centre";
  EXPECT_TRUE(Near(p.At(1170 + 150, 540), 0, 0, 0)) << "and no longer sideways";
  EXPECT_TRUE(Near(p.At(2340 - 50, 50), 255, 0, 255)) << "the top-right element sits in the phone's corner";
  EXPECT_TRUE(Near(p.At(1170 + 432, 540), 0, 0, 255)) << "the world stays centred on a wider screen";
}

TEST_F(DrawTest, TextSitsCentredInItsRectangleAndPressedButtonsLookPressed) {
  f.Load("Shot", R"({"objects": [
    {"name": "Box", "ui": {"anchor": [0, 0], "pivot": [0, 0], "offset": [100, 100], "size": [800, 200]},
     "text": {"text": "HELLO", "size": 120, "bold": true, "color": [255, 255, 255]}},
    {"name": "Go", "ui": {"anchor": [1, 0], "pivot": [1, 0], "offset": [-100, 100], "size": [400, 200]},
     "image": {"color": [200, 200, 200]}, "button": {"focusable": false}}
  ]})");
  HeadlessBackend backend(60);
  Picture p = Shot(backend);
  ASSERT_TRUE(p.s);
  // The box spans pixels x 100..900, y 780..980 (y down). Find the ink.
  int top = 1080, bottom = -1, left = 1920, right = -1;
  for (int y = 700; y < 1080; ++y)
    for (int x = 0; x < 1000; ++x)
      if (p.At(x, y).r > 128) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  ASSERT_GE(bottom, 0) << "the text was drawn";
  EXPECT_GE(top, 780);
  EXPECT_LE(bottom, 980);
  EXPECT_NEAR((top + bottom) / 2.0, 880, 12) << "capitals sit in the middle of the box, not on its edge";
  EXPECT_NEAR((left + right) / 2.0, 500, 12) << "centred across";
  EXPECT_GT(bottom - top, 70) << "120 px capitals are about 88 px tall";

  const SDL_Color up = p.At(1920 - 300, 1080 - 200);
  const SDL_Color edge = p.At(1920 - 495, 1080 - 200);
  f.engine->Find("Go")->GetComponent<Button>()->Press();
  p = Shot(backend, "pressed.png");
  const SDL_Color down = p.At(1920 - 300, 1080 - 200);
  EXPECT_LT(down.r, up.r) << "a pressed button darkens";
  EXPECT_TRUE(Near(edge, 200, 200, 200));
  EXPECT_TRUE(Near(p.At(1920 - 495, 1080 - 200), 0, 0, 0)) << "and shrinks a little";
}

TEST_F(DrawTest, TheFocusedButtonWearsAFrameThatFollowsTheFocusAndGoesWhenAFingerTaps) {
  f.Load("Shot", R"({"objects": [
    {"name": "A", "ui": {"offset": [-400, 0], "size": [300, 200]}, "image": {"color": [40, 40, 200]},
     "button": {"focusFirst": true}},
    {"name": "B", "ui": {"offset": [400, 0], "size": [300, 200]}, "image": {"color": [40, 40, 200]}, "button": {}}
  ]})");
  HeadlessBackend backend(60);
  // Just outside each button's left edge (A: x 410..710, B: 1210..1510; y 440..640).
  const auto frameAt = [](const Picture& p, int x) { return Near(p.At(x, 540), 255, 255, 255); };
  Picture p = Shot(backend);
  ASSERT_TRUE(p.s);
  EXPECT_TRUE(frameAt(p, 410 - 8)) << "the screen starts on its main action";
  EXPECT_FALSE(frameAt(p, 1210 - 8));
  EXPECT_TRUE(Near(p.At(560, 540), 40, 40, 200)) << "the button itself is drawn as it is";

  backend.input().KeyDown(*f.engine, "Right");
  backend.input().KeyUp(*f.engine, "Right");
  p = Shot(backend, "moved.png");
  EXPECT_FALSE(frameAt(p, 410 - 8));
  EXPECT_TRUE(frameAt(p, 1210 - 8)) << "the frame goes with the focus";

  backend.input().PointerDown(*f.engine, {kMouseDevice, 0}, 0.01f, 0.01f);
  backend.input().PointerUp(*f.engine, {kMouseDevice, 0}, 0.01f, 0.01f);
  p = Shot(backend, "tapped.png");
  EXPECT_FALSE(frameAt(p, 1210 - 8)) << "a player who taps sees no frame";
}

TEST_F(DrawTest, ASpriteThatCannotLoadIsLoggedOnceAndDrawsNothing) {
  f.Load("Shot", R"({"objects": [
    {"name": "Bad", "sprite": {"image": "sprites/broken.svg", "size": [4, 4]}},
    {"name": "BadUi", "ui": {"size": [300, 300]}, "image": {"sprite": "sprites/broken.svg"}}
  ]})");
  HeadlessBackend backend(60);
  const Picture a = Shot(backend, "a.png");
  const Picture b = Shot(backend, "b.png");
  ASSERT_TRUE(a.s && b.s);
  EXPECT_EQ(LogCount("Cannot load sprite \"sprites/broken.svg\""), 1);
  EXPECT_TRUE(Near(b.At(960, 540), 0, 0, 0));
}

TEST_F(DrawTest, AScreenshotThatCannotBeWrittenFailsAndSaysWhy) {
  f.Load("Shot", R"({"objects": []})");
  HeadlessBackend backend(60);
  std::string error;
  EXPECT_FALSE(backend.Screenshot(*f.engine, f.dir.path() / "no-such-folder" / "x.png", &error));
  EXPECT_NE(error.find("x.png"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(f.dir.path() / "no-such-folder"));
}

/// Checks what a lenient reader lets by: every chunk's CRC, and the image
/// data inflated to its end, where zlib checks the Adler-32 of it all.
::testing::AssertionResult StrictlyValidPng(const std::filesystem::path& file, std::size_t rawBytes) {
#if KICKABOUT_HAVE_ZLIB
  std::ifstream in(file, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(d[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(d[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(d[at + 2])} << 8) | std::uint32_t{static_cast<unsigned char>(d[at + 3])};
  };
  std::string idat;
  std::size_t at = 8;
  bool ended = false;
  while (at + 12 <= d.size() && !ended) {
    const std::uint32_t n = be32(at);
    if (at + 12 + n > d.size()) return ::testing::AssertionFailure() << "a chunk runs past the end";
    const auto* typeAndData = reinterpret_cast<const Bytef*>(d.data() + at + 4);
    if (crc32(0, typeAndData, n + 4) != be32(at + 8 + n))
      return ::testing::AssertionFailure() << "bad CRC on " << d.substr(at + 4, 4);
    if (d.compare(at + 4, 4, "IDAT") == 0) idat += d.substr(at + 8, n);
    ended = d.compare(at + 4, 4, "IEND") == 0;
    at += 12 + n;
  }
  if (!ended) return ::testing::AssertionFailure() << "no IEND";
  std::string raw(rawBytes + 1, '\0');
  uLongf rawLen = static_cast<uLongf>(raw.size());
  const int r = uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen, reinterpret_cast<const Bytef*>(idat.data()),
                           static_cast<uLong>(idat.size()));
  if (r != Z_OK) return ::testing::AssertionFailure() << "the image data does not inflate: zlib says " << r;
  if (rawLen != rawBytes) return ::testing::AssertionFailure() << rawLen << " bytes of image data, not " << rawBytes;
#else
  (void)file, (void)rawBytes;
#endif
  return ::testing::AssertionSuccess();
}

// Screenshots are compressed in bands of rows, each on its own; the bands must
// join into one picture whatever the size, down to a single row.
TEST_F(DrawTest, ScreenshotsOfAnySizeReadBackExactly) {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{33, 15}, std::pair{5, 16}, std::pair{300, 17},
                             std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    ASSERT_TRUE(s);
    // Noise, with runs of one colour, which compress differently.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Uint32 v = (x / 9) % 3 == 0 ? 0xff204060u : (next() >> 8) | 0xff000000u;
        std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
      }
    const auto file = f.dir.path() / "noise.png";
    std::string error;
    ASSERT_TRUE(SavePng(s.get(), file, &error)) << error;
    EXPECT_TRUE(StrictlyValidPng(file, static_cast<std::size_t>(h) * (1 + 3 * w)));
    const Picture p = Read(file);
    ASSERT_TRUE(p.s) << IMG_GetError();
    ASSERT_EQ(p.w(), w);
    ASSERT_EQ(p.h(), h);
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Uint32 v;
        std::memcpy(&v, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
        const SDL_Color c = p.At(x, y);
        differing += c.r != ((v >> 16) & 0xff) || c.g != ((v >> 8) & 0xff) || c.b != (v & 0xff);
      }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace kick

namespace kick {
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


// Pictures drawn at one size frame after frame are copied once at that size
// and opaque ones drawn without blending; what shows must not change with it.
TEST_F(DrawTest, LaterFramesLookLikeTheFirst) {
  f.dir.Write("sprites/seethrough.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
              R"(<rect x="0" y="0" width="64" height="64" fill="#ffffff" fill-opacity="0.5"/></svg>)");
  f.Load("Shot", R"({"objects": [
    {"name": "Halves", "position": [-3, 0], "sprite": {"image": "sprites/halves.svg", "size": [7.3, 5.1]}},
    {"name": "Veil", "position": [-2, 1], "sprite": {"image": "sprites/seethrough.svg", "size": [3.7, 3.7], "order": 1}},
    {"name": "Tinted", "position": [4, -2], "sprite": {"image": "sprites/white.svg", "size": [2.5, 2.5], "color": [0, 255, 0, 128]}},
    {"name": "Edge", "position": [9, 4], "sprite": {"image": "sprites/blue.svg", "size": [3, 3]}},
    {"name": "Panel", "ui": {"anchor": [1, 1], "pivot": [1, 1], "size": [333, 211]}, "image": {"sprite": "sprites/halves.svg"}}
  ]})");
  HeadlessBackend backend(60);
  const Picture first = Shot(backend, "first.png");
  Shot(backend, "second.png");
  const Picture third = Shot(backend, "third.png");
  ASSERT_TRUE(first.s && third.s);
  int differing = 0;
  for (int y = 0; y < first.h(); y += 3)
    for (int x = 0; x < first.w(); x += 3) {
      const SDL_Color a = first.At(x, y), b = third.At(x, y);
      if (!Near(b, a.r, a.g, a.b, 2)) ++differing;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(Near(third.At(960 - 3 * 108 - 150, 540 + 100), 255, 0, 0)) << "the opaque picture shows";
  EXPECT_TRUE(Near(third.At(960 + 4 * 108, 540 + 2 * 108), 0, 128, 0, 8)) << "the tinted one still blends";
}

}  // namespace
}  // namespace kick
