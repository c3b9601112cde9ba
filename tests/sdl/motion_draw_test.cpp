// A character facing left is drawn mirrored, all but its shirt number: drawn
// in a match, the computer's number (facing left) is the person's (facing
// right) pixel for pixel, both in the same skin.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/register.h"
#include "platform/engine.h"
#include "platform/layout.h"
#include "platform/object.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/drawer.h"
#include "platform/ui.h"
#include "match/character_motion.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

// Draws the match scene into a memory surface with all sprites but the two numbers switched off,
// finds the box around the lit pixels in each half of the picture, and compares the boxes pixel by
// pixel. A Box starts inside out, so the first lit pixel sets all four edges and a half with
// nothing drawn keeps x1 below x0.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

TEST(MotionDrawing, AFlippedCharactersNumberIsTheUnflippedOnesPixelForPixel) {
  SdlLibraries libs;
  ASSERT_TRUE(libs.ok()) << libs.error();
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> target(
      SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
  // Declared after the surface it draws into, so it is destroyed first.
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer(SDL_CreateSoftwareRenderer(target.get()),
                                                                  SDL_DestroyRenderer);
  ASSERT_TRUE(renderer);
  Engine engine(test::QuietConfig(test::BuiltAssets()));
  RegisterGameComponents(engine.registry());
  engine.LoadScene("Game");
  // Standing still (no physics), each faces the way it plays; a fresh store
  // dresses both sides in the same skin.
  engine.time().SetTimeScale(0);
  for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60);
  const auto* person = engine.Find("Player")->GetComponent<CharacterMotion>();
  const auto* computer = engine.Find("AI")->GetComponent<CharacterMotion>();
  ASSERT_TRUE(person && computer);
  ASSERT_TRUE(person->usesParts() && computer->usesParts());
  ASSERT_EQ(person->state().facing, 1);
  ASSERT_EQ(computer->state().facing, -1);
  EXPECT_TRUE(engine.Find("AIBody")->GetComponent<SpriteRenderer>()->flipX) << "the body is mirrored";

  // Only the two numbers are drawn, on black.
  for (const auto& o : engine.objects()) {
    if (o->ui()) o->SetActive(false);
    const bool number = o->name() == "PlayerNumber" || o->name() == "AINumber";
    for (const auto& c : o->components())
      if (auto* r = dynamic_cast<SpriteRenderer*>(c.get()); r && !number) r->SetEnabled(false);
  }
  SceneDrawer drawer(renderer.get(), engine.assets(), engine.log());
  // No Frame runs between switching the sprites off and this draw, so no component's update can
  // switch one back on.
  drawer.Draw(engine, Screen::ForPixels(1920, 1080));
  SDL_Surface* s = target.get();
  ASSERT_EQ(SDL_LockSurface(s), 0);
  auto px = [s](int x, int y) {
    // pitch counts bytes and may be more than four times the width, so the row is found in bytes
    // and only then indexed as 32-bit pixels.
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch)[x];
  };
  // The corner stands for the background, so neither number may reach it.
  const Uint32 black = px(0, 0);
  Box halves[2];
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      if (px(x, y) == black) continue;
      // Split at x = 960: the person's number has to lie wholly in the left half and the
      // computer's in the right.
      Box& b = halves[x < s->w / 2 ? 0 : 1];
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
  const Box& l = halves[0];
  const Box& r = halves[1];
  // Asks for a box at least 7 columns wide, and fails for an empty half, where x1 is -1. The right
  // box needs no such check, as it must match this one in size.
  ASSERT_GT(l.x1, l.x0 + 5) << "no number drawn on the person";
  ASSERT_EQ(l.x1 - l.x0, r.x1 - r.x0);
  ASSERT_EQ(l.y1 - l.y0, r.y1 - r.y0);
  int same = 0, differ = 0, mirrored = 0;
  for (int y = 0; y <= l.y1 - l.y0; ++y)
    for (int x = 0; x <= l.x1 - l.x0; ++x) {
      const Uint32 a = px(l.x0 + x, l.y0 + y);
      ++(a == px(r.x0 + x, r.y0 + y) ? same : differ);
      // Reads the right box backwards: in a box 10 wide, column 0 is held against column 9. A
      // number that looks the same both ways would pass the check above even if it were drawn
      // flipped.
      mirrored += a != px(r.x1 - x, r.y0 + y) ? 1 : 0;
    }
  SDL_UnlockSurface(s);
  EXPECT_EQ(differ, 0) << "of " << same + differ << " pixels";
  EXPECT_GT(mirrored, 20) << "the number would read the same mirrored; the test proves nothing";
}

}  // namespace
}  // namespace kick
