// The software renderer keeps the last frame and draws again only where
// something changed. Every frame it draws must be, pixel for pixel, the frame
// a drawer drawing everything afresh puts down.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/drawer.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

std::string Svg(const std::string& body) {
  return R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)" + body + "</svg>";
}

/// One software renderer drawing into a surface of its own.
struct Target {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface{nullptr, SDL_FreeSurface};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer{nullptr, SDL_DestroyRenderer};
  std::unique_ptr<SceneDrawer> drawer;
  Target(Engine& e, int w, int h, bool keep) {
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    renderer.reset(SDL_CreateSoftwareRenderer(surface.get()));
    drawer = std::make_unique<SceneDrawer>(renderer.get(), e.assets(), e.log());
    drawer->SetKeepsFrames(keep);
  }
  void Draw(Engine& e) {
    drawer->Draw(e, Screen::ForPixels(surface->w, surface->h));
    SDL_RenderPresent(renderer.get());
  }
};

/// Pixels that differ between two targets of one size.
int Differing(const Target& a, const Target& b) {
  int n = 0;
  for (int y = 0; y < a.surface->h; ++y) {
    const auto* ra = static_cast<const Uint32*>(a.surface->pixels) + y * a.surface->pitch / 4;
    const auto* rb = static_cast<const Uint32*>(b.surface->pixels) + y * b.surface->pitch / 4;
    for (int x = 0; x < a.surface->w; ++x) n += ra[x] != rb[x];
  }
  return n;
}

class KeptFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(libs.ok()) << libs.error();
    f.dir.Write("sprites/sky.svg", Svg(R"(<rect width="64" height="64" fill="#2040a0"/>)"));
    f.dir.Write("sprites/glass.svg", Svg(R"(<rect width="64" height="64" fill="#ffffff" fill-opacity="0.4"/>)"));
    f.dir.Write("sprites/halves.svg", Svg(R"(<rect width="32" height="64" fill="#ff0000"/>)"
                                          R"(<rect x="32" width="32" height="64" fill="#00ff00" fill-opacity="0.6"/>)"));
    f.dir.Write("sprites/ball.svg", Svg(R"(<circle cx="32" cy="32" r="30" fill="#f0f0f0"/><rect x="28" y="4" )"
                                        R"(width="8" height="56" fill="#202020"/>)"));
    f.dir.Write("sprites/green.svg", Svg(R"(<rect width="64" height="64" fill="#10c010"/>)"));
    std::filesystem::create_directories(f.dir.path() / "fonts");
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
      std::filesystem::copy_file(test::BuiltAssets() / "fonts" / font, f.dir.path() / "fonts" / font);
    LoadScene();
  }
  void LoadScene() {
    // A static opaque sky and see-through glass under moving, tinted, turned
    // and flipped sprites, then UI over them: a flat veil, a cropped cover
    // picture (scaled every frame, never copied at its size) and a label.
    f.Load("Kept", R"({"objects": [
      {"name": "Sky", "sprite": {"image": "sprites/sky.svg", "size": [22, 13], "order": -100}},
      {"name": "Glass", "sprite": {"image": "sprites/glass.svg", "size": [7, 4.3], "order": -50}},
      {"name": "Mover", "position": [-2, 0.1], "sprite": {"image": "sprites/halves.svg", "size": [1.7, 1.3]}},
      {"name": "Other", "position": [-1.5, 0.4], "sprite": {"image": "sprites/green.svg", "size": [0.9, 0.9], "order": 1}},
      {"name": "Spinner", "position": [2.2, 1.1], "rotation": 30, "sprite": {"image": "sprites/ball.svg", "size": [1.1, 1.1]}},
      {"name": "Flipper", "position": [3.1, -2.2], "sprite": {"image": "sprites/halves.svg", "size": [1.3, 1.9], "flipX": true}},
      {"name": "Veil", "ui": {"offset": [-250, 30], "size": [260, 170]}, "image": {"color": [250, 240, 10, 90]}},
      {"name": "Cropped", "ui": {"offset": [-120, -60], "size": [230, 90]},
       "image": {"sprite": "sprites/halves.svg", "fit": "cover", "color": [255, 255, 255, 200]}},
      {"name": "Label", "ui": {"anchor": [0, 0], "pivot": [0, 0], "offset": [40, 30], "size": [300, 90]},
       "text": {"text": "12", "size": 60, "bold": true, "outline": 3, "color": [255, 255, 255]}}
    ]})");
  }
  GameObject& Obj(const char* name) { return *f.engine->Find(name); }
  SpriteRenderer& Sprite(const char* name) { return *Obj(name).GetComponent<SpriteRenderer>(); }

  SdlLibraries libs;
  test::SceneFixture f;
};

TEST_F(KeptFrameTest, EveryChangeIsDrawnAsAWholeFrameWouldDrawIt) {
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a sprite moves", [&] { Obj("Mover").SetPosition({-1.63f, 0.27f, 0}); }},
      {"a sprite is tinted", [&] { Sprite("Mover").color = {255, 60, 60, 140}; }},
      {"a sprite goes over another", [&] { Sprite("Mover").order = 5; }},
      {"a sprite shows another picture", [&] { Sprite("Mover").sprite.path = "sprites/green.svg"; }},
      {"a sprite is flipped", [&] { Sprite("Mover").flipX = true; }},
      {"a sprite is turned", [&] { Obj("Mover").SetRotation(17); }},
      {"a sprite grows", [&] { Sprite("Mover").size = {1.9f, 1.45f}; }},
      {"animation turns a sprite", [&] { Sprite("Mover").turn = 23; }},
      {"animation turns a turned sprite on", [&] {
         Sprite("Mover").turn = 23;
         Sprite("Mover").offset = {0.05f, -0.02f};
       }},
      {"animation turns a flipped sprite", [&] { Sprite("Flipper").turn = -40; }},
      {"a turned sprite turns on", [&] { Obj("Spinner").SetRotation(41); }},
      {"a flipped sprite moves", [&] { Obj("Flipper").SetPosition({3.0f, -2.1f, 0}); }},
      {"an object is switched off", [&] { Obj("Other").SetActive(false); }},
      {"a label changes", [&] { Obj("Label").GetComponent<Text>()->SetText("13"); }},
      {"a flat veil moves", [&] { Obj("Veil").ui()->offset = {-236, 41}; }},
  };
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    Target kept(*f.engine, w, h, true), whole(*f.engine, w, h, false);
    ASSERT_TRUE(kept.drawer->keepsFrames());
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(w) + "x" + std::to_string(h));
      // The scene as it was (the last case's change undone), drawn three
      // times: the pictures get their copies at the drawn size.
      LoadScene();
      for (int i = 0; i < 3; ++i) {
        kept.Draw(*f.engine);
        whole.Draw(*f.engine);
      }
      ASSERT_EQ(Differing(kept, whole), 0);
      kept.Draw(*f.engine);
      whole.Draw(*f.engine);
      EXPECT_EQ(kept.drawer->lastFrame().redrawnPixels, 0) << "a still frame draws nothing again";
      c.change();
      // The change itself, then the copies made at its new size.
      for (int i = 0; i < 3; ++i) {
        kept.Draw(*f.engine);
        whole.Draw(*f.engine);
        EXPECT_EQ(Differing(kept, whole), 0) << "frame " << i << " after the change";
        if (i == 0) {
          EXPECT_FALSE(kept.drawer->lastFrame().whole) << "only the changed part is drawn again";
          EXPECT_GT(kept.drawer->lastFrame().redrawnPixels, 0);
        }
      }
    }
  }
}

TEST_F(KeptFrameTest, AMovingSpriteUnderAScaledPictureRedrawsThatPictureWhole) {
  // The cropped cover picture is scaled every frame; drawn through a clip
  // rectangle, SDL would scale it from the clipped edge and shift its texels.
  Target kept(*f.engine, 1280, 720, true), whole(*f.engine, 1280, 720, false);
  for (int i = 0; i < 3; ++i) {
    kept.Draw(*f.engine);
    whole.Draw(*f.engine);
  }
  // Under the cropped picture's right end, which spans x -2.2 to -0.05.
  for (float x : {-0.9f, -0.7f, -0.52f, -0.35f}) {
    Obj("Other").SetPosition({x, -0.55f, 0});
    kept.Draw(*f.engine);
    whole.Draw(*f.engine);
    EXPECT_EQ(Differing(kept, whole), 0) << x;
    EXPECT_FALSE(kept.drawer->lastFrame().whole);
  }
}

TEST_F(KeptFrameTest, WhatOthersDrewOnTheTargetMeanwhileIsCoveredByTheNextFrame) {
  Target kept(*f.engine, 1280, 720, true), whole(*f.engine, 1280, 720, false);
  for (int i = 0; i < 3; ++i) {
    kept.Draw(*f.engine);
    whole.Draw(*f.engine);
  }
  SDL_SetRenderDrawColor(kept.renderer.get(), 255, 0, 255, 255);
  SDL_RenderClear(kept.renderer.get());
  SDL_RenderPresent(kept.renderer.get());
  kept.Draw(*f.engine);
  EXPECT_EQ(Differing(kept, whole), 0);
}

TEST_F(KeptFrameTest, TextsLetGoAndMadeAgainShowTheirOwnLetters) {
  // Texts not drawn for 300 frames are let go and their cache places reused;
  // a text made again in a reused place must not show the place's old text.
  Target kept(*f.engine, 1280, 720, true);
  Text& label = *Obj("Label").GetComponent<Text>();
  for (int i = 0; i < 12; ++i) {
    label.SetText(std::to_string(90 - i));
    kept.Draw(*f.engine);
  }
  label.SetText("");
  for (int i = 0; i < 301; ++i) kept.Draw(*f.engine);
  for (const char* text : {"07", "88", "79", "85"}) {
    label.SetText(text);
    kept.Draw(*f.engine);
    kept.Draw(*f.engine);
    Target fresh(*f.engine, 1280, 720, false);
    for (int i = 0; i < 3; ++i) fresh.Draw(*f.engine);
    EXPECT_EQ(Differing(kept, fresh), 0) << text;
  }
}

// A sprite turned by animation is drawn from a copy turned once, to a
// multiple of 4 degrees: it looks as the same sprite turned as it is drawn.
TEST_F(KeptFrameTest, ASpriteTurnedByAnimationLooksAsOneTurnedWhole) {
  Target byTurn(*f.engine, 1280, 720, false), byRotation(*f.engine, 1280, 720, false);
  Sprite("Mover").turn = 24;
  for (int i = 0; i < 2; ++i) byTurn.Draw(*f.engine);
  Sprite("Mover").turn = 0;
  Obj("Mover").SetRotation(24);
  for (int i = 0; i < 2; ++i) byRotation.Draw(*f.engine);
  // The sprite covers some 9000 pixels here; only a seam of its edge, where the
  // two ways put the picture half a pixel apart, may differ much.
  int far = 0;
  for (int y = 0; y < 720; ++y) {
    const auto* a = static_cast<const Uint8*>(byTurn.surface->pixels) + y * byTurn.surface->pitch;
    const auto* b = static_cast<const Uint8*>(byRotation.surface->pixels) + y * byRotation.surface->pitch;
    for (int x = 0; x < 1280 * 4; x += 4) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[x + c] - b[x + c]));
      far += d > 60 ? 1 : 0;
    }
  }
  EXPECT_LT(far, 400);
}

}  // namespace
}  // namespace kick
