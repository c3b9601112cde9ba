// The build's drawings of the pictures at the sizes the scenes show them at:
// the file they come in, which drawing the drawer takes for a size, and that
// every scene's first frame at 1920 x 1080 is served by them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/drawer.h"
#include "platform/sdl/pixel_file.h"
#include "tests/support/test_engine.h"

#ifdef KICKABOUT_HAVE_ZLIB

namespace kick {
namespace {

/// `w` x `h` pixels of one colour, with a pattern in the low bits so that a
/// band decoded into the wrong rows shows.
std::vector<std::uint8_t> Pattern(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(b ^ ((x + y) & 1));
      p[1] = static_cast<std::uint8_t>(g ^ (y & 1));
      p[2] = r;
      p[3] = 255;
    }
  return px;
}

std::string PixelFile(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto px = Pattern(w, h, r, g, b);
  return pixel_file::Encode(px.data(), w, h, w * 4, true);
}

TEST(PixelFile, ComesBackExactlyOnOneThreadOrManyAndRefusesWhatIsNotWhole) {
  const int w = 301, h = 517;  // several bands, the last one short
  const auto px = Pattern(w, h, 200, 100, 50);
  const std::string file = pixel_file::Encode(px.data(), w, h, w * 4, true);
  const auto header = pixel_file::ReadHeader(file);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->w, w);
  EXPECT_EQ(header->h, h);
  EXPECT_TRUE(header->opaque);
  EXPECT_GT(header->bands.size(), 4u);
  for (int threads : {1, 3, 64}) {
    // Rows wider than the picture, as a texture's may be.
    const int pitch = w * 4 + 12;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(pitch) * h, 0xab);
    ASSERT_TRUE(pixel_file::Decode(file, *header, out.data(), pitch, threads)) << threads;
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(&out[static_cast<std::size_t>(y) * pitch], &px[static_cast<std::size_t>(y) * w * 4], w * 4), 0)
          << "row " << y << " on " << threads << " threads";
  }

  std::string garbled = file;
  const auto [at, size] = header->bands[2];
  for (std::size_t i = at; i < at + size; ++i) garbled[i] = static_cast<char>(garbled[i] ^ 0x5a);
  std::string wrongWidth = file;
  wrongWidth[4] = static_cast<char>(wrongWidth[4] + 1);
  std::string noBands = file;
  noBands[20] = 0;
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"cut short", file.substr(0, file.size() - 7)},
      {"cut inside its header", file.substr(0, 30)},
      {"bytes after its last band", file + "xyz"},
      {"a width its bands do not hold", wrongWidth},
      {"no bands", noBands},
      {"not a pixel file", std::string("\x89PNG\r\n\x1a\n") + std::string(64, '\0')},
  };
  for (const auto& d : damaged) {
    const auto hd = pixel_file::ReadHeader(d.bytes);
    if (!hd) continue;  // refused whole: fine
    std::vector<std::uint8_t> out(static_cast<std::size_t>(hd->w) * hd->h * 4);
    EXPECT_FALSE(pixel_file::Decode(d.bytes, *hd, out.data(), hd->w * 4, 2)) << d.what;
  }
  const auto hg = pixel_file::ReadHeader(garbled);
  ASSERT_TRUE(hg) << "the table is intact";
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  EXPECT_FALSE(pixel_file::Decode(garbled, *hg, out.data(), w * 4, 2)) << "a garbled band";
}

SDL_Color At(SDL_Surface* s, int x, int y) {
  Uint32 v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
  SDL_Color c;
  SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

// The drawer takes the smallest drawing that covers the size shown and is at
// most twice as large; with none it draws the SVG (blue here). Each drawing
// is its own colour so the shot tells which one served.
TEST(PrerenderedSizes, TheSmallestDrawingThatCoversServesAndTheSvgDoesTheRest) {
  test::SceneFixture f;
  f.dir.Write("sprites/blue.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
              R"(<rect x="0" y="0" width="64" height="64" fill="#0000ff"/></svg>)");
  f.dir.Write("prerendered/sprites/blue.svg.64x64.kpx", PixelFile(64, 64, 255, 0, 0));       // red
  f.dir.Write("prerendered/sprites/blue.svg.128x128.kpx", PixelFile(128, 128, 0, 255, 0));   // green
  f.dir.Write("prerendered/sprites/blue.svg.200x200.kpx", PixelFile(200, 200, 0, 255, 255)); // cyan
  f.dir.Write("prerendered/sprites/blue.svg.250x250.kpx", "damaged");                        // logged, passed over
  // The drawing at the authored size, 100 x 100 and magenta, is one of them.
  SDL_Surface* authored = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(authored, nullptr, SDL_MapRGBA(authored->format, 255, 0, 255, 255));
  ASSERT_EQ(IMG_SavePNG(authored, (f.dir.path() / "prerendered/sprites/blue.svg.png").string().c_str()), 0);
  SDL_FreeSurface(authored);
  f.dir.Write("prerendered/sizes.txt",
              "sprites/blue.svg 200 200\n"
              "sprites/blue.svg 64 64\n"
              "sprites/blue.svg 250 250\n"
              "sprites/blue.svg 128 128\n"
              // Lines the drawer must pass over.
              "../sprites/blue.svg 64 64\n"
              "sprites/blue.svg 0 64\n"
              "sprites/blue.svg 64\n"
              "sprites/blue.svg 64 64 64\n"
              "sprites/blue.svg 99999999 64\n"
              "sprites/blue.svg -64 64\n");
  const struct {
    float units;  // drawn this many units square, 108 px a unit
    int r, g, b;
    const char* why;
  } cases[] = {
      {0.6f, 255, 0, 0, "64.8 px fills 64: the 64 drawing"},
      {0.85f, 255, 0, 255, "91.8 px: the authored 100 is nearer above than 128"},
      {1.0f, 0, 255, 0, "108 px: 128 is the smallest above"},
      {1.5f, 0, 255, 255, "162 px: 128 is too small, 200 serves"},
      {2.1f, 0, 0, 255, "226 px: only the damaged 250 would cover, so the SVG"},
      {0.25f, 0, 0, 255, "27 px: even 64 is more than twice as large, so the SVG"},
      {4.0f, 0, 0, 255, "432 px: nothing covers it (and the authored 100 is far too small), so the SVG"},
  };
  // Two rows of four, far enough apart that none covers another's middle.
  auto X = [](int i) { return -6.0f + 4.0f * static_cast<float>(i % 4); };
  auto Y = [](int i) { return i < 4 ? 2.2f : -2.2f; };
  std::string objects;
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < n; ++i) {
    objects += std::string(i ? "," : "") + R"({"name": "S)" + std::to_string(i) + R"(", "position": [)" +
               std::to_string(X(i)) + ", " + std::to_string(Y(i)) +
               R"(], "sprite": {"image": "sprites/blue.svg", "size": [)" + std::to_string(cases[i].units) + ", " +
               std::to_string(cases[i].units) + "]}}";
  }
  f.Load("Shot", R"({"objects": [)" + objects + "]}");
  HeadlessBackend backend(60);
  std::string error;
  for (const char* name : {"a.png", "b.png"}) {  // the second from the copies at drawn size
    const auto file = f.dir.path() / name;
    ASSERT_TRUE(backend.Screenshot(*f.engine, file, &error)) << error;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> shot(IMG_Load(file.string().c_str()), SDL_FreeSurface);
    ASSERT_TRUE(shot);
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(SDL_ConvertSurfaceFormat(shot.get(), SDL_PIXELFORMAT_ARGB8888, 0),
                                                            SDL_FreeSurface);
    for (int i = 0; i < n; ++i) {
      const SDL_Color c = At(s.get(), static_cast<int>(960 + X(i) * 108), static_cast<int>(540 - Y(i) * 108));
      EXPECT_LE(std::abs(c.r - cases[i].r) + std::abs(c.g - cases[i].g) + std::abs(c.b - cases[i].b), 6)
          << name << ": " << cases[i].why << " (got " << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
    }
  }
  const auto& lines = f.engine->log().lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Cannot load prerendered picture \"prerendered/sprites/blue.svg.250x250.kpx\": not a whole pixel file"),
            1);
}

// What prerender_sizes.txt is for: no scene's first frame at the common screen
// size waits for an SVG to be rasterised, or for a PNG at the authored size
// to be decoded and scaled. A scene whose pictures changed size fails here,
// naming the picture and the size it came at (the list takes the size shown).
TEST(PrerenderedSizes, EveryScenesFirstFrameAt1920x1080IsServedByTheBuildsDrawings) {
  SdlLibraries libs;
  ASSERT_TRUE(libs.ok()) << libs.error();
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> target(
      SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer(SDL_CreateSoftwareRenderer(target.get()),
                                                                  SDL_DestroyRenderer);
  ASSERT_TRUE(renderer);
  for (const char* scene : {"Menu", "Team Selection", "Skin Selection", "Game", "EndGame", "Tutorial", "Credits"}) {
    Engine engine(test::QuietConfig(test::BuiltAssets()));
    RegisterGameComponents(engine.registry());
    SceneDrawer drawer(renderer.get(), engine.assets(), engine.log());
    engine.LoadScene(scene);
    engine.Frame(1.0f / 60);
    ASSERT_EQ(engine.activeScene(), scene);
    drawer.Draw(engine, Screen::ForPixels(1920, 1080));
    std::string drawn;
    for (const std::string& d : drawer.slowPictures()) drawn += "\n  " + d;
    EXPECT_TRUE(drawn.empty()) << scene << " drew pictures from their SVG or their authored-size PNG:" << drawn;
    const auto& lines = engine.log().lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Cannot load", 0) == 0; }), 0)
        << scene;
  }
}

}  // namespace
}  // namespace kick

#endif
