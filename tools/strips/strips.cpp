// Draws the match's motion for review: for each window size, each side and
// each action (run, jump, kick, header, push, goal), one second of the match
// drawn every 4 frames, cut around the character, one row an action.
//
//   strips OUTDIR     writes OUTDIR/motion-<side>-<W>x<H>.png, and the
//                     celebration's last frame as motion-<side>-<W>x<H>-goal.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/engine.h"
#include "platform/layout.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/drawer.h"
#include "players/ai.h"
#include "players/player.h"

namespace {

using kick::Engine;
using kick::GameObject;

// A fixed step keeps the motion independent of how long the drawing takes.
constexpr float kDt = 1.0f / 60;
constexpr int kShots = 15;  // every 4 frames over a second
// kShots * kEvery is the number of frames run for each action: 15 * 4 = 60, one second at kDt. The
// last picture is taken on frame 56.
constexpr int kEvery = 4;

// The fixed seed makes the engine's random choices repeat from run to run, so two sets of strips
// can be compared.
std::unique_ptr<Engine> MakeEngine() {
  kick::EngineConfig c;
  c.assetRoot = STRIPS_ASSETS;
  c.echoLog = false;
  c.seeded = true;
  c.seed = 7;
  auto e = std::make_unique<Engine>(c);
  kick::RegisterGameComponents(e->registry());
  return e;
}

// Leaving out the velocity also stops a moving object, since it defaults to zero. The name must
// exist in the loaded scene, because the result of Find is used unchecked.
void Place(Engine& e, const char* name, float x, float y, float vx = 0, float vy = 0) {
  GameObject* o = e.Find(name);
  o->SetPosition({x, y, 0});
  if (o->body()) o->body()->SetVelocity({vx, vy});
}

struct Action {
  const char* name;
  // Sets the action up; called on each frame with its number (0 first).
  std::function<void(Engine&, int)> frame;
  bool wide = false;  // the goal: the whole screen, scaled down
};

// The lambdas outlive this call, so they capture by value, and they look objects up in the engine
// they are handed because each action runs in a new one.
std::vector<Action> ActionsFor(bool person) {
  const char* me = person ? "Player" : "AI";
  const float home = person ? -4.0f : 4.0f;
  auto player = [](Engine& e) { return e.Find("Player")->GetComponent<kick::Player>(); };
  auto ai = [](Engine& e) { return e.Find("AI")->GetComponent<kick::AI>(); };
  std::vector<Action> a;
  a.push_back({"run", [=](Engine& e, int f) {
                 if (f != 0) return;
                 if (person) {
                   Place(e, "Ball", 6, 3);
                   Place(e, "Player", -7.5f, -2.264f);
                   player(e)->Move(1);
                 } else {
                   // A ball low in its half, far from its mirror image: it chases.
                   Place(e, "Ball", 0.5f, -2.7f);
                   Place(e, "AI", 7.5f, -2.264f);
                 }
               }});
  a.push_back({"jump", [=](Engine& e, int f) {
                 if (f != 0) return;
                 // Parked high and 10 units from the character (home -4, ball at 6), the ball
                 // stays out of the jump.
                 Place(e, "Ball", person ? 6 : -6, 3);
                 Place(e, me, home, -2.264f);
                 if (person) player(e)->Jump();
                 else ai(e)->Jump();
               }});
  a.push_back({"kick", [=](Engine& e, int f) {
                 if (f == 0) {
                   Place(e, me, home, -2.264f);
                   // The ball lies 0.7 units in front of the character, towards the middle: x =
                   // -3.3 for the person, 3.3 for the computer.
                   Place(e, "Ball", home + (person ? 0.7f : -0.7f), -2.7f);
                 }
                 // Frames 0 and 1 have already been stepped, so the first picture shows the stance
                 // before the kick.
                 if (f == 2) {
                   if (person) {
                     player(e)->canShoot = true;
                     player(e)->Shoot();
                   } else {
                     ai(e)->Shoot();
                   }
                 }
               }});
  a.push_back({"header", [=](Engine& e, int f) {
                 if (f == 0) {
                   Place(e, me, home, -2.264f);
                   Place(e, "Ball", person ? 6 : -6, 3);
                   if (person) player(e)->Jump();
                   else ai(e)->Jump();
                 }
                 // The position is read in mid-jump, so the ball starts above the head however
                 // high the jump has got. At 6 units a second it falls about 0.1 a frame.
                 if (f == 8) {
                   const kick::Vec3 at = e.Find(me)->position();
                   Place(e, "Ball", at.x + (person ? 0.1f : 0), at.y + 1.4f, 0, -6);
                 }
               }});
  a.push_back({"push", [=](Engine& e, int f) {
                 if (f == 0) {
                   Place(e, "Ball", person ? 6 : -6, 3);
                   Place(e, "AI", 2.0f, -2.264f);
                   Place(e, "Player", 2.0f - (person ? 0.9f : 1.05f), -2.264f);
                 }
                 // In the computer's strip the person does the pushing, while the pictures follow
                 // the computer.
                 if (!person && f == 2) player(e)->Pushing();
               }});
  a.push_back({"goal", [=](Engine& e, int f) {
                 // Only the ball is placed, at the end opposite the character's home; the game's
                 // own frames do the rest.
                 if (f == 0) Place(e, "Ball", person ? 7.9f : -7.9f, -1.4f);
               },
               true});
  return a;
}

SDL_Surface* NewSurface(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); }

// Draws one sheet, with a new engine for each row so that no action inherits the state of the one
// before. The name in out must end in a four-character extension, which is cut off to name the
// goal picture. The result reports on the sheet alone.
bool Strip(bool person, int W, int H, const std::string& out) {
  const std::vector<Action> actions = ActionsFor(person);
  const kick::Screen screen = kick::Screen::ForPixels(W, H);
  const float px = screen.scale * kick::kPixelsPerUnit;  // pixels a unit
  // A cell is 2.8 by 5 units. At 100 pixels a unit that is 280x500, and a row is 15 * 282 = 4230
  // pixels wide.
  const int cellW = static_cast<int>(2.8f * px), cellH = static_cast<int>(5.0f * px);
  // The goal's frames, whole and scaled down, as wide as the other rows.
  const int rowW = kShots * (cellW + 2);
  // Multiplying before dividing keeps the screen's proportions in whole numbers: 280 * 720 / 1280
  // gives 157.
  const int wideW = cellW, wideH = cellW * H / W;
  int total = 0;
  for (const Action& a : actions) total += (a.wide ? wideH : cellH) + 2;
  SDL_Surface* sheet = NewSurface(std::max(rowW, kShots * (wideW + 2)), total);
  SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 20, 20, 28));
  int y = 0;
  for (const Action& a : actions) {
    auto e = MakeEngine();
    // The two sides in different teams and looks, so each strip shows whose is whose.
    for (const auto& [key, v] : {std::pair{"teamFlagAI", 6}, std::pair{"teamNameAI", 6}, std::pair{"genderAI", 2},
                                 std::pair{"skinColorAI", 3}, std::pair{"skinAI", 2}, std::pair{"skinPlayer", 3}})
      e->prefs().SetInt(key, v);
    // The preferences are set before the load, so whatever the scene reads as it starts sees them.
    e->LoadSceneNow("Game");
    for (int i = 0; i < 100; ++i) e->Frame(kDt);  // past the kick-off
    SDL_Surface* target = NewSurface(W, H);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    {
      // The inner block destroys the drawer before the renderer it draws with.
      kick::SceneDrawer drawer(r, e->assets(), e->log());
      for (int f = 0; f < kShots * kEvery; ++f) {
        a.frame(*e, f);
        e->Frame(kDt);
        // Every frame is simulated but only each fourth is drawn, so frame 8 lands in column 2.
        if (f % kEvery != 0) continue;
        drawer.Draw(*e, screen);
        // Presenting carries out any queued drawing, so target holds the finished frame before it
        // is copied.
        SDL_RenderPresent(r);
        const int col = f / kEvery;
        if (a.wide) {
          SDL_Rect dst{col * (wideW + 2), y, wideW, wideH};
          SDL_BlitScaled(target, nullptr, sheet, &dst);
          // One frame of the celebration whole, with the crowd's wave under way.
          if (col == kShots - 1) IMG_SavePNG(target, (out.substr(0, out.size() - 4) + "-goal.png").c_str());
          continue;
        }
        const kick::Vec3 at = e->Find(person ? "Player" : "AI")->position();
        // The cell follows the character sideways but keeps a fixed height, so a jump shows as a
        // rise within the cell.
        const kick::Vec2 c = screen.WorldToCanvas({at.x, -0.75f});
        const kick::Vec2 p = screen.CanvasToPixels(c);
        // Near the screen's edge this rectangle can reach outside target; SDL clips the copy and
        // the sheet's background shows there.
        SDL_Rect src{static_cast<int>(p.x) - cellW / 2, static_cast<int>(p.y) - cellH / 2, cellW, cellH};
        SDL_Rect dst{col * (cellW + 2), y, cellW, cellH};
        SDL_BlitSurface(target, &src, sheet, &dst);
      }
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    // Must advance by the same amounts as were summed into total.
    y += (a.wide ? wideH : cellH) + 2;
  }
  const bool ok = IMG_SavePNG(sheet, out.c_str()) == 0;
  SDL_FreeSurface(sheet);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", out.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: strips OUTDIR\n");
    return 2;
  }
  // Set before SDL starts, so the tool needs neither a display nor a sound device.
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  kick::SdlLibraries libs;
  if (!libs.ok()) {
    std::fprintf(stderr, "%s\n", libs.error().c_str());
    return 1;
  }
  // A sheet that fails to save doesn't stop the others, but it makes the exit code 1.
  bool ok = true;
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{844, 390}})
    for (bool person : {true, false})
      ok &= Strip(person, w, h,
                  std::string(argv[1]) + "/motion-" + (person ? "person" : "computer") + "-" + std::to_string(w) + "x" +
                      std::to_string(h) + ".png");
  return ok ? 0 : 1;
}
