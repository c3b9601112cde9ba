// The drawer's texture caches let go of what goes undrawn, and an asset that
// failed to load is logged once and not tried again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>

#include "platform/log.h"
#include "platform/sdl/texture_cache.h"

namespace kick {
namespace {

using NamedTextures = TextureCache<std::map<std::string, CachedTexture, std::less<>>>;

TEST(TextureCacheTest, LetsGoOnlyOfWhatWentUndrawnTooLong) {
  NamedTextures cache;
  cache.Add("kept", nullptr, 4, 4, 0);
  cache.Add("idle", nullptr, 4, 4, 0);
  // Drawing refreshes an entry; an idle one lasts exactly kEvictAfterFrames.
  for (std::uint64_t frame = 1; frame <= kEvictAfterFrames + 1; ++frame) {
    ASSERT_NE(cache.Find(std::string_view("kept"), frame), nullptr);
    cache.Evict(frame, kEvictAfterFrames);
    ASSERT_EQ(cache.Has("idle"), frame <= kEvictAfterFrames) << "frame " << frame;
  }
  EXPECT_TRUE(cache.Has("kept"));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.Find(std::string_view("idle"), kEvictAfterFrames + 1), nullptr);
}

TEST(TextureCacheTest, EveryEntryIsANewTextureAndPlacesLetGoAreReused) {
  TextureCache<std::unordered_map<int, CachedTexture>> cache;
  cache.Reserve(3, [](std::size_t i) { return -1 - static_cast<int>(i); });
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_FALSE(cache.Has(-1));
  const std::uint64_t before = LastTextureSerial();
  const CachedTexture* a = cache.Add(1, nullptr, 3, 2, 5, true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->w, 3);
  EXPECT_EQ(a->h, 2);
  EXPECT_EQ(a->lastUsed, 5u);
  EXPECT_TRUE(a->opaque);
  EXPECT_GT(a->serial, before);
  // Replacing an entry makes it a texture never seen before: a copy of it is
  // not the last frame's copy.
  const std::uint64_t first = a->serial;
  EXPECT_GT(cache.Add(1, nullptr, 3, 2, 6)->serial, first);
  EXPECT_EQ(cache.size(), 1u);
  // Many entries coming and going, more than the spare places hold.
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 20; ++k) cache.Add(100 + k, nullptr, 1, 1, 10 + round * 100);
    cache.Evict(10 + round * 100 + kEvictAfterFrames + 1, kEvictAfterFrames);
    EXPECT_EQ(cache.size(), 0u);
  }
  cache.Add(7, nullptr, 1, 1, 1000);
  EXPECT_TRUE(cache.Has(7));
  EXPECT_EQ(cache.size(), 1u);
}

TEST(TextureCacheTest, DropLetsGoOfTheEntryHoldingATexture) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  {
    NamedTextures cache;
    SDL_Texture* a = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
    SDL_Texture* b = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
    cache.Add("a", TexturePtr(a), 2, 2, 0);
    cache.Add("b", TexturePtr(b), 2, 2, 0);
    cache.Drop(a);
    EXPECT_FALSE(cache.Has("a"));
    ASSERT_TRUE(cache.Has("b"));
    EXPECT_EQ(cache.Find(std::string_view("b"), 1)->texture.get(), b);
  }  // the cache destroys "b"; the sanitizer build catches a leak or a double free
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST(LoadFailuresTest, EachFailureIsLoggedOnceWithItsReason) {
  Log log;
  log.SetEcho(false);
  LoadFailures failures(log);
  EXPECT_FALSE(failures.Has("sprites/a.png"));
  SDL_SetError("bad header");
  failures.Note("picture", "sprites/a.png");
  EXPECT_TRUE(failures.Has("sprites/a.png"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "Cannot load picture \"sprites/a.png\": bad header");
  // A second failure of the same file, even for another reason, says nothing new.
  SDL_SetError("other");
  failures.Note("picture", "sprites/a.png");
  failures.Note("font", "sprites/a.png");
  EXPECT_EQ(log.lines().size(), 1u);
  // Another file is its own failure; with no reason from SDL the line still has one.
  EXPECT_FALSE(failures.Has("sprites/b.png"));
  SDL_ClearError();
  failures.Note("font", "sprites/b.png");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1], "Cannot load font \"sprites/b.png\": unknown error");
  EXPECT_TRUE(failures.Has("sprites/b.png"));
  EXPECT_TRUE(failures.Has("sprites/a.png"));
}

}  // namespace
}  // namespace kick
