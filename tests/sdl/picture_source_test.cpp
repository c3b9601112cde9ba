// A picture that fails to load is logged once and never tried again, even
// once the file would load; one that loads is kept and not decoded again.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/log.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/picture_source.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

/// A line of the log holds `text`.
bool LoggedPart(const Log& log, const std::string& text) {
  for (const std::string& line : log.lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

struct PictureRig {
  SdlLibraries libs;
  test::ScratchDir dir;
  AssetStore assets{dir.path()};
  Log log;
  LoadFailures failures{log};
  std::vector<DrawOp> ops;
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> target{
      SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer{SDL_CreateSoftwareRenderer(target.get()),
                                                                  SDL_DestroyRenderer};
  std::unique_ptr<PictureSource> source;
  PictureRig() {
    log.SetEcho(false);
    source = std::make_unique<PictureSource>(renderer.get(), assets, failures, ops);
    source->BeginFrame(1);
  }
  void WritePng(const char* rel, int w = 6, int h = 4) const {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    SDL_FillRect(s.get(), nullptr, 0xff00ff00);
    dir.Write(rel, "");
    ASSERT_EQ(IMG_SavePNG(s.get(), (dir.path() / rel).string().c_str()), 0) << IMG_GetError();
  }
};

TEST(PictureSourceTest, AFailedPictureIsLoggedOnceAndNotTriedAgain) {
  PictureRig rig;
  ASSERT_TRUE(rig.libs.ok()) << rig.libs.error();
  rig.dir.Write("sprites/bad.png", "not a picture at all");
  rig.dir.Write("sprites/sizeless.svg", R"(<svg><rect width="9" height="9"/></svg>)");
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(rig.source->Picture("sprites/bad.png", 6, 4), nullptr);
    EXPECT_EQ(rig.source->Picture("sprites/sizeless.svg", 6, 4), nullptr);
    EXPECT_EQ(rig.source->Picture("sprites/missing.png", 6, 4), nullptr);
  }
  ASSERT_EQ(rig.log.lines().size(), 3u);
  EXPECT_TRUE(LoggedPart(rig.log, "Cannot load sprite \"sprites/bad.png\""));
  EXPECT_TRUE(LoggedPart(rig.log, "\"sprites/sizeless.svg\": not an SVG picture that states its size"));
  EXPECT_TRUE(LoggedPart(rig.log, "Cannot load sprite \"sprites/missing.png\""));
  // Mended on disk, it stays failed for this run: nothing is read again.
  rig.WritePng("sprites/bad.png");
  EXPECT_EQ(rig.source->Picture("sprites/bad.png", 6, 4), nullptr);
  EXPECT_EQ(rig.log.lines().size(), 3u);
  EXPECT_EQ(rig.source->size(), 0u);
}

TEST(PictureSourceTest, ALoadedPictureIsKeptUntilLongUnused) {
  PictureRig rig;
  ASSERT_TRUE(rig.libs.ok()) << rig.libs.error();
  rig.WritePng("sprites/good.png");
  const PictureSource::Tex* first = rig.source->Picture("sprites/good.png", 6, 4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->w, 6);
  EXPECT_EQ(first->h, 4);
  EXPECT_TRUE(first->opaque);
  // Damaged on disk now: the kept texture still serves.
  rig.dir.Write("sprites/good.png", "damaged");
  EXPECT_EQ(rig.source->Picture("sprites/good.png", 6, 4), first);
  EXPECT_TRUE(rig.log.lines().empty());
  // Undrawn for long enough, it is let go, and the damaged file then fails.
  rig.source->EndFrame(rig.ops);
  rig.source->BeginFrame(2 + kEvictAfterFrames);
  rig.source->EndFrame(rig.ops);
  EXPECT_EQ(rig.source->size(), 0u);
  rig.source->BeginFrame(3 + kEvictAfterFrames);
  EXPECT_EQ(rig.source->Picture("sprites/good.png", 6, 4), nullptr);
  EXPECT_EQ(rig.log.lines().size(), 1u);
}

TEST(PictureSourceTest, ALargePictureIsCopiedAtItsDrawnSizeOnTheFrameItIsDecodedOnEveryScreen) {
  // Shown on one screen, then another in between, then the first again (a
  // second match): each time the copy is made at once and the decoded
  // picture goes, never held beside the rest of the screen's for a frame.
  PictureRig rig;
  ASSERT_TRUE(rig.libs.ok()) << rig.libs.error();
  rig.WritePng("sprites/large.png", 1100, 1000);
  rig.WritePng("sprites/other.png");
  std::uint64_t frame = 1;
  for (int visit = 0; visit < 2; ++visit) {
    rig.source->LetGoAll();
    const PictureSource::Tex* large = rig.source->Picture("sprites/large.png", 550, 500);
    ASSERT_NE(large, nullptr) << visit;
    EXPECT_NE(rig.source->Fitted("sprites/large.png", *large, 550, 500), nullptr) << "visit " << visit;
    rig.source->EndFrame(rig.ops);
    EXPECT_EQ(rig.source->size(), 1u) << "visit " << visit << ": the copy alone";
    // The screen in between, for longer than a copy stays unused.
    rig.source->BeginFrame(++frame);
    rig.source->LetGoAll();
    for (int i = 0; i < 40; ++i) {
      const PictureSource::Tex* other = rig.source->Picture("sprites/other.png", 3, 2);
      ASSERT_NE(other, nullptr);
      rig.source->Fitted("sprites/other.png", *other, 3, 2);
      rig.source->EndFrame(rig.ops);
      rig.source->BeginFrame(++frame);
    }
  }
}

}  // namespace
}  // namespace kick
