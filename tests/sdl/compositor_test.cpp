// The compositor lays each copy out where SDL's software renderer will touch
// pixels for it, and, keeping frames, draws again only where copies changed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/sdl/compositor.h"

namespace kick {
namespace {

constexpr int kCompW = 64, kCompH = 48;
constexpr Uint32 kSky = 0xff2040a0, kRed = 0xffff0000;

/// A software renderer on a small surface of its own, and a compositor keeping frames on it.
struct CompositorRig {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface{
      SDL_CreateRGBSurfaceWithFormat(0, kCompW, kCompH, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer{SDL_CreateSoftwareRenderer(surface.get()),
                                                                  SDL_DestroyRenderer};
  Compositor compositor{renderer.get()};
  TexturePtr sky = Solid(kCompW, kCompH, kSky), red = Solid(8, 8, kRed);

  CompositorRig() {
    EXPECT_TRUE(compositor.FormatKeeps());
    compositor.SetKeepsFrames(true);
  }
  TexturePtr Solid(int w, int h, Uint32 colour) {
    TexturePtr t(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h));
    std::vector<Uint32> pixels(static_cast<std::size_t>(w) * h, colour);
    SDL_UpdateTexture(t.get(), nullptr, pixels.data(), w * 4);
    return t;
  }
  DrawOp Copy(const TexturePtr& t, std::uint64_t serial, int w, int h, SDL_FRect dst) const {
    DrawOp op;
    op.texture = t.get();
    op.serial = serial;
    op.textureW = w;
    op.textureH = h;
    op.dst = dst;
    return op;
  }
  DrawOp Sky() const { return Copy(sky, 1, kCompW, kCompH, {0, 0, kCompW, kCompH}); }
  DrawOp Red(float x, float y) const { return Copy(red, 2, 8, 8, {x, y, 8, 8}); }
  Uint32 Pixel(int x, int y) const {
    return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
  }
  /// Renders `ops` after `last` and keeps them, laid out, as the next frame's last.
  void Frame(std::vector<DrawOp> ops) {
    compositor.Render(ops, last);
    last = std::move(ops);
  }
  std::vector<DrawOp> last;
};

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(CompositorTest, LaysOutWhereTheSoftwareRendererTouchesPixels) {
  constexpr float kHuge = 3e9f, kNan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    SDL_FRect dst;
    double angle;
    SDL_RendererFlip flip;
    SDL_Rect bounds;
    bool clipExact;
  };
  // A turned 8x8 copy centred at (24, 24) reaches 8 / sqrt(2) + 3 from it.
  const Case cases[] = {
      {"at its own size, cut to whole pixels", {10.7f, 5.2f, 8, 8}, 0, SDL_FLIP_NONE, {10, 5, 8, 8}, true},
      {"a whole turn is upright", {10, 5, 8, 8}, 360, SDL_FLIP_NONE, {10, 5, 8, 8}, true},
      {"scaled: exact only drawn whole", {10, 5, 16, 8}, 0, SDL_FLIP_NONE, {10, 5, 16, 8}, false},
      {"turned reaches round its centre", {20, 20, 8, 8}, 45, SDL_FLIP_NONE, {15, 15, 19, 19}, true},
      {"flipped is turned too", {20, 20, 8, 8}, 0, SDL_FLIP_HORIZONTAL, {15, 15, 19, 19}, true},
      {"turned near the edge is cut to the target", {-2, 40, 8, 8}, 30, SDL_FLIP_NONE, {0, 35, 12, 13}, true},
      {"partly off-screen", {-4, -3, 8, 8}, 0, SDL_FLIP_NONE, {0, 0, 4, 5}, true},
      {"off-screen", {100, 10, 8, 8}, 0, SDL_FLIP_NONE, {0, 0, 0, 0}, true},
      {"turned off-screen", {-40, 10, 8, 8}, 90, SDL_FLIP_NONE, {0, 0, 0, 0}, true},
      {"narrower than a pixel", {10, 5, 0.5f, 8}, 0, SDL_FLIP_NONE, {0, 0, 0, 0}, false},
      {"beyond an int", {kHuge, 5, 8, 8}, 0, SDL_FLIP_NONE, {0, 0, kCompW, kCompH}, false},
      {"beyond an int, negative", {10, -kHuge, 8, 8}, 0, SDL_FLIP_NONE, {0, 0, kCompW, kCompH}, false},
      {"huge size", {0, 0, 8, kHuge}, 0, SDL_FLIP_NONE, {0, 0, kCompW, kCompH}, false},
      {"not a number", {kNan, 5, 8, 8}, 0, SDL_FLIP_NONE, {0, 0, kCompW, kCompH}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompositorRig rig;
    DrawOp op = rig.Red(0, 0);
    op.dst = c.dst;
    op.angle = c.angle;
    op.flip = c.flip;
    rig.Frame({op});
    const SDL_Rect& b = rig.last[0].bounds;
    EXPECT_TRUE(SameRect(b, c.bounds)) << b.x << "," << b.y << " " << b.w << "x" << b.h;
    EXPECT_EQ(rig.last[0].clipExact, c.clipExact);
  }
}

TEST(CompositorTest, DrawsAgainOnlyWhereACopyWasAndIs) {
  CompositorRig rig;
  rig.Frame({rig.Sky(), rig.Red(10, 5)});
  EXPECT_TRUE(rig.compositor.lastFrame().whole);
  EXPECT_EQ(rig.compositor.lastFrame().ops, 2);
  EXPECT_EQ(rig.Pixel(12, 7), kRed);

  // The same copies again: nothing is drawn.
  rig.Frame({rig.Sky(), rig.Red(10, 5)});
  EXPECT_FALSE(rig.compositor.lastFrame().whole);
  EXPECT_EQ(rig.compositor.lastFrame().redrawnPixels, 0);

  // Moved a little: where it was and where it is, as one rectangle.
  rig.Frame({rig.Sky(), rig.Red(13, 6)});
  EXPECT_FALSE(rig.compositor.lastFrame().whole);
  EXPECT_EQ(rig.compositor.lastFrame().redrawnPixels, 11 * 9);
  EXPECT_EQ(rig.Pixel(10, 5), kSky);
  EXPECT_EQ(rig.Pixel(13, 6), kRed);
  EXPECT_EQ(rig.Pixel(20, 13), kRed);
  EXPECT_EQ(rig.Pixel(21, 13), kSky);

  // Moved far: the two places apart, nothing between them.
  rig.Frame({rig.Sky(), rig.Red(40, 30)});
  EXPECT_FALSE(rig.compositor.lastFrame().whole);
  EXPECT_EQ(rig.compositor.lastFrame().redrawnPixels, 2 * 8 * 8);
  EXPECT_EQ(rig.Pixel(13, 6), kSky);
  EXPECT_EQ(rig.Pixel(40, 30), kRed);

  // A copy gone and none added: where it was.
  rig.Frame({rig.Sky()});
  EXPECT_EQ(rig.compositor.lastFrame().redrawnPixels, 8 * 8);
  EXPECT_EQ(rig.Pixel(40, 30), kSky);

  // Changed over more than half the target: drawn whole.
  DrawOp big = rig.Red(0, 0);
  big.dst = {0, 0, kCompW, kCompH};
  rig.Frame({rig.Sky(), big});
  EXPECT_TRUE(rig.compositor.lastFrame().whole);
  EXPECT_EQ(rig.compositor.lastFrame().redrawnPixels, kCompW * kCompH);
  EXPECT_EQ(rig.Pixel(0, 0), kRed);
  EXPECT_EQ(rig.Pixel(kCompW - 1, kCompH - 1), kRed);
}

TEST(CompositorTest, AScaledCopyInAChangedPartIsDrawnWhole) {
  // A scaled copy is not exact through a clip rectangle, so one that a change
  // reaches into is redrawn over all of its bounds.
  CompositorRig rig;
  DrawOp stretched = rig.Copy(rig.red, 2, 8, 8, {20, 10, 30, 20});
  rig.Frame({rig.Sky(), stretched, rig.Red(2, 2)});
  rig.Frame({rig.Sky(), stretched, rig.Red(16, 12)});
  // (2,2)-(10,10) where it was; where it is, (16,12)-(24,20), grown to the
  // stretched copy's (20,10)-(50,30) as (16,10)-(50,30).
  EXPECT_FALSE(rig.compositor.lastFrame().whole);
  EXPECT_EQ(rig.compositor.lastFrame().redrawnPixels, 8 * 8 + 34 * 20);
}

}  // namespace
}  // namespace kick
