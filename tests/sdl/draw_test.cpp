// What the player sees: headless screenshots of small scenes, read back pixel
// by pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#if KICKABOUT_HAVE_ZLIB
#include <zlib.h>
#endif

#include "platform/object.h"
#include "platform/sdl/backends.h"
#include "platform/ui.h"
#include "tests/sdl/draw_fixture.h"

namespace kick::test {
namespace {

// At 1920 x 1080 a world unit is 108 px and the world's origin is the pixel (960, 540). UI
// rectangles are measured from the bottom left, while Picture counts y downwards.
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
  // The veil covers y 880..1080, so this point is inside it: white at alpha 128 over red keeps red
  // at 255 and lifts the other two channels to about 128.
  EXPECT_TRUE(Near(p.At(100, 1000), 255, 128, 128, 10)) << "a half-transparent image blends over what is beneath";
  // World (4, 0) is 432 px right of the centre; the higher order is on top,
  // though it comes first in the scene.
  EXPECT_TRUE(Near(p.At(1392, 540), 0, 255, 0));
  // The green sprite reaches 54 px from its centre and the blue one 108, so 80 px out only blue is
  // left, and 120 px out neither.
  EXPECT_TRUE(Near(p.At(1392 + 80, 540), 0, 0, 255));
  EXPECT_TRUE(Near(p.At(1392 + 120, 540), 0, 0, 0)) << "the sprite is its size: 2 units, 216 px";
  // (6, 3) is 648 px right of the centre and 324 px above it, hence the minus.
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
  // Turns a world x into a pixel column: x(-6) is 960 - 648 = 312. Each sprite is 216 px wide, so
  // 50 px either side of its centre falls well inside one of its coloured halves.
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

// The canvas is 2340 px wide but still 1080 high, so the centre moves to x 1170 while a world unit
// stays 108 px.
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
  // Upright, the 400 x 40 bar reaches 200 px up and only 20 px sideways, so 150 px tells the two
  // positions apart.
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
  // The search goes beyond the box, to y 700 and x 0, so that text spilling over its top or sides
  // is seen. It stops at x 1000, short of the grey button, which starts at x 1420 and would count
  // as ink.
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

  // The button spans x 1420..1820 and y 780..980. `up` is its centre at (1620, 880); `edge` is
  // only 5 px inside its left side, so a small shrink is enough to uncover the background there.
  // Both must be read before Press, since `p` is then replaced.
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

  // The release follows at once, so that the key is not still held when the next shot is taken.
  backend.input().KeyDown(*f.engine, "Right");
  backend.input().KeyUp(*f.engine, "Right");
  p = Shot(backend, "moved.png");
  EXPECT_FALSE(frameAt(p, 410 - 8));
  EXPECT_TRUE(frameAt(p, 1210 - 8)) << "the frame goes with the focus";

  // The tap lands by a corner, away from both buttons: the frame must go because a pointer was
  // used, not because a button was pressed.
  backend.input().PointerDown(*f.engine, {kMouseDevice, 0}, 0.01f, 0.01f);
  backend.input().PointerUp(*f.engine, {kMouseDevice, 0}, 0.01f, 0.01f);
  p = Shot(backend, "tapped.png");
  EXPECT_FALSE(frameAt(p, 1210 - 8)) << "a player who taps sees no frame";
}

// Both objects name the same file and sit at the centre, and two frames are drawn. The single log
// line therefore shows that a failure is remembered from frame to frame and shared by world
// sprites and UI images, and a black centre shows that neither object drew.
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
  // The parent folder is absent and must stay so: the screenshot reports the failure, naming the
  // file, instead of creating folders.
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
  // PNG stores its numbers with the highest byte first. Each char goes through unsigned char,
  // since a negative one would be sign-extended on widening and spoil the bits above it.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(d[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(d[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(d[at + 2])} << 8) | std::uint32_t{static_cast<unsigned char>(d[at + 3])};
  };
  std::string idat;
  // Skips the PNG signature, which is eight bytes long; the first chunk follows it.
  std::size_t at = 8;
  bool ended = false;
  // A chunk has 12 bytes besides its data: length, type and CRC, four each. With fewer left there
  // is no chunk to read, and the loop ends without having seen IEND.
  while (at + 12 <= d.size() && !ended) {
    const std::uint32_t n = be32(at);
    // This has to come before the CRC check, which reads `n` bytes of data and the four after
    // them.
    if (at + 12 + n > d.size()) return ::testing::AssertionFailure() << "a chunk runs past the end";
    const auto* typeAndData = reinterpret_cast<const Bytef*>(d.data() + at + 4);
    // The CRC covers the type and the data but not the length, so it runs over n + 4 bytes from at
    // + 4; the stored value follows the data at at + 8 + n.
    if (crc32(0, typeAndData, n + 4) != be32(at + 8 + n))
      return ::testing::AssertionFailure() << "bad CRC on " << d.substr(at + 4, 4);
    // A PNG may split its image data over several IDAT chunks, which are parts of one zlib stream
    // and inflate only when joined in order.
    if (d.compare(at + 4, 4, "IDAT") == 0) idat += d.substr(at + 8, n);
    ended = d.compare(at + 4, 4, "IEND") == 0;
    at += 12 + n;
  }
  if (!ended) return ::testing::AssertionFailure() << "no IEND";
  // One byte more than expected, so that data one byte too long shows up as a wrong `rawLen`;
  // anything longer makes uncompress fail for want of room.
  std::string raw(rawBytes + 1, '\0');
  uLongf rawLen = static_cast<uLongf>(raw.size());
  const int r = uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen, reinterpret_cast<const Bytef*>(idat.data()),
                           static_cast<uLong>(idat.size()));
  if (r != Z_OK) return ::testing::AssertionFailure() << "the image data does not inflate: zlib says " << r;
  if (rawLen != rawBytes) return ::testing::AssertionFailure() << rawLen << " bytes of image data, not " << rawBytes;
#else
  (void)file, (void)rawBytes;
#endif
  // In a build without zlib this is all the function does, and the caller's comparison of pixels
  // does the checking.
  return ::testing::AssertionSuccess();
}

// Screenshots are compressed in bands of rows, each on its own; the bands must
// join into one picture whatever the size, down to a single row.
TEST_F(DrawTest, ScreenshotsOfAnySizeReadBackExactly) {
  // A fixed seed makes the same noise on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps round at 32 bits by design.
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
        // Columns 0..8, 27..35 and so on are one colour and the 18 between them noise; pictures up
        // to 9 px wide are therefore flat throughout. The shift drops the generator's lowest bits,
        // which repeat after few steps, and the OR makes each pixel opaque.
        const Uint32 v = (x / 9) % 3 == 0 ? 0xff204060u : (next() >> 8) | 0xff000000u;
        std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
      }
    const auto file = f.dir.path() / "noise.png";
    std::string error;
    ASSERT_TRUE(SavePng(s.get(), file, &error)) << error;
    // Inflated, each row is a filter byte and three bytes per pixel, with no alpha: 7 x 3 gives 3
    // * 22 = 66 bytes.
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
        // Adds one for each pixel where a channel differs. The comparison is exact, unlike Near,
        // because PNG loses nothing; alpha is left out, as the file does not hold it.
        differing += c.r != ((v >> 16) & 0xff) || c.g != ((v >> 8) & 0xff) || c.b != (v & 0xff);
      }
    EXPECT_EQ(differing, 0);
  }
}

// Pictures drawn at one size frame after frame are copied once at that size
// and opaque ones drawn without blending; what shows must not change with it.
TEST_F(DrawTest, LaterFramesLookLikeTheFirst) {
  f.dir.Write("sprites/seethrough.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
              R"(<rect x="0" y="0" width="64" height="64" fill="#ffffff" fill-opacity="0.5"/></svg>)");
  // The sizes are mostly not whole pixels, 7.3 units being 788.4 px, so a copy rounded differently
  // from the first drawing would show at its edges. Edge is centred at (1932, 108) and is cut by
  // the right and top sides of the window.
  f.Load("Shot", R"({"objects": [
    {"name": "Halves", "position": [-3, 0], "sprite": {"image": "sprites/halves.svg", "size": [7.3, 5.1]}},
    {"name": "Veil", "position": [-2, 1], "sprite": {"image": "sprites/seethrough.svg", "size": [3.7, 3.7], "order": 1}},
    {"name": "Tinted", "position": [4, -2], "sprite": {"image": "sprites/white.svg", "size": [2.5, 2.5], "color": [0, 255, 0, 128]}},
    {"name": "Edge", "position": [9, 4], "sprite": {"image": "sprites/blue.svg", "size": [3, 3]}},
    {"name": "Panel", "ui": {"anchor": [1, 1], "pivot": [1, 1], "size": [333, 211]}, "image": {"sprite": "sprites/halves.svg"}}
  ]})");
  HeadlessBackend backend(60);
  const Picture first = Shot(backend, "first.png");
  // This picture is not looked at; the frame is drawn so that the third comes after a repeat at
  // the same sizes.
  Shot(backend, "second.png");
  const Picture third = Shot(backend, "third.png");
  ASSERT_TRUE(first.s && third.s);
  int differing = 0;
  // Every third pixel each way is enough to find a shifted edge or a changed blend, and takes a
  // ninth of the comparisons.
  for (int y = 0; y < first.h(); y += 3)
    for (int x = 0; x < first.w(); x += 3) {
      const SDL_Color a = first.At(x, y), b = third.At(x, y);
      if (!Near(b, a.r, a.g, a.b, 2)) ++differing;
    }
  EXPECT_EQ(differing, 0);
  // (486, 640) is in the red left half of Halves, which starts near x 242, and left of the veil,
  // which starts near x 544.
  EXPECT_TRUE(Near(third.At(960 - 3 * 108 - 150, 540 + 100), 255, 0, 0)) << "the opaque picture shows";
  EXPECT_TRUE(Near(third.At(960 + 4 * 108, 540 + 2 * 108), 0, 128, 0, 8)) << "the tinted one still blends";
}

}  // namespace
}  // namespace kick::test
