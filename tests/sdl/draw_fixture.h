/*
 * Tests derive from DrawTest, whose SetUp fills the scratch folder before each one. A test then
 * loads a scene through `f`, makes a backend and calls Shot, which writes a PNG and hands it back
 * through Read as a Picture. A file that cannot be read gives a Picture without a surface, so a
 * test asserts `s` before it asks for a size or a colour.
 */
#pragma once
// The drawing tests' fixture: small SVGs and the fonts in a scratch folder,
// headless screenshots taken of it and read back pixel by pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/backends.h"
#include "tests/support/test_engine.h"

namespace kick::test {

inline std::string SquareSvg(const char* fill) {
  return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)") +
         R"(<rect x="0" y="0" width="64" height="64" fill=")" + fill + R"("/></svg>)";
}

// At takes four bytes per pixel and checks no bounds, so the surface must be 32-bit, as Read makes
// it, and (x, y) must lie inside, counted from the top left.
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

inline Picture Read(const std::filesystem::path& file) {
  Picture p;
  SDL_Surface* raw = IMG_Load(file.string().c_str());
  if (!raw) return p;
  // Whatever layout the PNG loads with, the copy has the four bytes per pixel that Picture::At
  // steps by.
  p.s.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(raw);
  return p;
}

// Each channel may be off by `tolerance` on its own; alpha is not compared.
inline ::testing::AssertionResult Near(SDL_Color c, int r, int g, int b, int tolerance = 6) {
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
      std::filesystem::copy_file(BuiltAssets() / "fonts" / font, f.dir.path() / "fonts" / font);
  }
  Picture Shot(HeadlessBackend& backend, const char* name = "shot.png") {
    const auto file = f.dir.path() / name;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so after a failure the test
    // goes on with whatever Read finds.
    EXPECT_TRUE(backend.Screenshot(*f.engine, file, &error)) << error;
    return Read(file);
  }
  int LogCount(const std::string& prefix) const {
    const auto& lines = f.engine->log().lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      // Searching backwards from position 0 can match only at the start of the line.
      return l.rfind(prefix, 0) == 0;
    }));
  }
  SceneFixture f;
};

}  // namespace kick::test
