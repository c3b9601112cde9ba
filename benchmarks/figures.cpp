// The performance figures, each measured against a reference run in the same
// process (these machines are shared and noisy, so only ratios mean much), and
// printed beside its budget. Run by ./bench, never by ./test.
#include <SDL.h>
#include <SDL_image.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/report.h"

#include "app/register.h"
#include "match/game_controller.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/layout.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/drawer.h"
#include "tools/selfplay/controls.h"
#include "tools/selfplay/policy.h"

// --- allocation counting ----------------------------------------------------
namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

using kick::bench::Figure;
using kick::bench::Median;
using kick::bench::Report;

std::filesystem::path AssetRoot() {
  if (const char* a = std::getenv("KICKABOUT_ASSETS")) return a;
  return KICKABOUT_BENCH_ASSETS;
}

std::unique_ptr<kick::Engine> MakeEngine() {
  kick::EngineConfig c;
  c.assetRoot = AssetRoot();
  c.echoLog = false;
  c.seeded = true;
  c.seed = 7;
  auto e = std::make_unique<kick::Engine>(c);
  kick::RegisterGameComponents(e->registry());
  return e;
}

void MovePlayer(kick::Engine& e, int dir) {
  kick::GameObject* p = e.Find("Player");
  kick::Component* c = p ? p->FindComponent("Player") : nullptr;
  const kick::ComponentClass* k = e.registry().Find("Player");
  const kick::HandlerInfo* h = k ? k->FindHandler("Move") : nullptr;
  if (c && h) h->call(*c, kick::HandlerArg{dir});
}

/// A bare Box2D world holding copies of every body and fixture of `from`, with
/// their masses (the engine gives its bodies their mass itself, so its fixtures
/// carry no density and a copy without the mass data would be massless: untouched
/// by gravity and contacts, walking through walls). `pairs` gets each body of
/// `from` beside its copy.
std::unique_ptr<b2World> CloneWorld(b2World& from, std::vector<std::pair<b2Body*, b2Body*>>* pairs = nullptr) {
  auto w = std::make_unique<b2World>(from.GetGravity());
  for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) {
    b2BodyDef d;
    d.type = b->GetType();
    d.position = b->GetPosition();
    d.angle = b->GetAngle();
    d.linearVelocity = b->GetLinearVelocity();
    d.angularVelocity = b->GetAngularVelocity();
    d.linearDamping = b->GetLinearDamping();
    d.angularDamping = b->GetAngularDamping();
    d.fixedRotation = b->IsFixedRotation();
    d.bullet = b->IsBullet();
    d.gravityScale = b->GetGravityScale();
    d.enabled = b->IsEnabled();
    d.awake = b->IsAwake();
    d.allowSleep = b->IsSleepingAllowed();
    b2Body* nb = w->CreateBody(&d);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.density = f->GetDensity();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.isSensor = f->IsSensor();
      fd.filter = f->GetFilterData();
      nb->CreateFixture(&fd);
    }
    b2MassData mass;
    b->GetMassData(&mass);
    nb->SetMassData(&mass);
    if (pairs) pairs->push_back({b, nb});
  }
  return w;
}

/// The velocities every moving body starts a physics step with, step by step:
/// what the game's step hooks leave for Box2D. It goes last in the step hooks
/// (the newest object), so it sees what they set. Its storage is made up front,
/// so recording allocates nothing inside the timed frames.
struct StepVelocities : kick::Component {
  struct Velocity {
    b2Vec2 v;
    float w = 0;
  };
  static constexpr std::size_t kMaxBodies = 16;
  std::vector<Velocity> recorded;
  std::vector<std::size_t> bodies;  // moving bodies seen at each step
  std::size_t steps = 0;
  void Reserve(std::size_t n) {
    recorded.resize(n * kMaxBodies);
    bodies.resize(n);
  }
  void OnPhysicsStep() override {
    if (steps >= bodies.size()) return;
    std::size_t k = 0;
    for (b2Body* b = engine().physics().world().GetBodyList(); b && k < kMaxBodies; b = b->GetNext())
      if (b->GetType() != b2_staticBody) recorded[steps * kMaxBodies + k++] = {b->GetLinearVelocity(), b->GetAngularVelocity()};
    bodies[steps++] = k;
  }
};

// --- figures ----------------------------------------------------------------

void EngineFrameVsBox2D() {
  // The bare reference is a copy of the engine's world made at the start of
  // each round and, step by step, given the velocities the engine's bodies
  // started the same step with, so that it moves as the game's world does (the
  // characters run, jostle and push the ball) instead of coming to rest, which
  // would make it a cheaper world than the game's. The recorder that notes
  // those velocities runs inside the timed frames: its cost counts against the
  // engine.
  auto e = MakeEngine();
  e->LoadSceneNow("Game");
  for (int i = 0; i < 90; ++i) e->Frame(1.0f / 60);  // past the kick-off
  constexpr int kBatch = 200;
  auto& recorder = e->CreateObject("StepVelocities").AddComponent<StepVelocities>();
  recorder.Reserve(kBatch);
  e->Frame(0);  // its first frame, before it records
  std::vector<double> ratios, engineUs, bareUs, box2dShare;
  for (int round = 0; round < 15; ++round) {
    if (round % 2 == 0) MovePlayer(*e, round % 4 == 0 ? 1 : -1);
    std::vector<std::pair<b2Body*, b2Body*>> pairs;
    auto bare = CloneWorld(e->physics().world(), &pairs);
    std::vector<b2Body*> moving;  // the copies of the moving bodies, in the engine's order
    for (auto& [from, copy] : pairs)
      if (from->GetType() != b2_staticBody) moving.push_back(copy);
    recorder.steps = 0;

    double box2dMs = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      e->Frame(kick::Time::kFixedStep);  // exactly one step each
      box2dMs += e->physics().world().GetProfile().step;
    }
    const auto t1 = Clock::now();
    for (std::size_t i = 0; i < kBatch; ++i) {
      if (i < recorder.steps && recorder.bodies[i] == moving.size())
        for (std::size_t k = 0; k < moving.size(); ++k) {
          const auto& r = recorder.recorded[i * StepVelocities::kMaxBodies + k];
          moving[k]->SetLinearVelocity(r.v);
          moving[k]->SetAngularVelocity(r.w);
        }
      bare->Step(kick::Time::kFixedStep, 8, 3);
    }
    const auto t2 = Clock::now();
    engineUs.push_back(Seconds(t0, t1) / kBatch * 1e6);
    bareUs.push_back(Seconds(t1, t2) / kBatch * 1e6);
    ratios.push_back(engineUs.back() / bareUs.back());
    box2dShare.push_back(box2dMs * 1e3 / kBatch / engineUs.back() * 100);
  }
  Report("engine frame with one physics step (Game)", Median(engineUs), "us");
  Report("bare Box2D step, same bodies, fixtures, masses, velocities", Median(bareUs), "us");
  Report("Box2D's own step, timed by Box2D inside the engine frame", Median(box2dShare), "% of it");
  Figure("engine frame / bare Box2D step", Median(ratios), "x", "<= 1.3", Median(ratios) <= 1.3);
}

/// A whole match's worth of the scripted person's control intents, frame by
/// frame, as selfplay's person plays the match with seed 7.
struct PersonPlay {
  std::vector<kick::selfplay::Intent> intents;  // before frame i + 2 (frame 1 gets none)
  int goalsLeft = 0, goalsRight = 0;
  long frames = 0;
};

kick::GameObject& Need(kick::Engine& e, const char* name) {
  kick::GameObject* o = e.Find(name);
  if (!o) {
    std::fprintf(stderr, "the match scene has no \"%s\"\n", name);
    std::exit(1);
  }
  return *o;
}

kick::Collider& FirstCollider(kick::GameObject& o) { return *o.GetComponent<kick::Collider>(); }

/// Plays the match once with the person's policy looking at the pitch before
/// every frame, as selfplay does, and notes what it pressed.
PersonPlay RecordPersonPlay() {
  using namespace kick;
  PersonPlay play;
  auto e = MakeEngine();
  e->LoadSceneNow("Game");
  e->Frame(1.0f / 60);
  GameController* gc = GameController::instance.get();
  GameObject& ballObj = Need(*e, "Ball");
  GameObject& meObj = Need(*e, "Player");
  GameObject& foeObj = Need(*e, "AI");
  Body& ball = *ballObj.body();
  Body& me = *meObj.body();
  selfplay::View v;
  const float g = std::fabs(e->physics().gravity().y);
  v.ballRadius = FirstCollider(ballObj).radius();
  v.ballGravity = g * ball.gravityScale();
  v.meGravity = g * me.gravityScale();
  v.halfHeight = FirstCollider(meObj).size().y / 2;
  GameObject& head = Need(*e, "HeadNetPlayer");
  v.headOffset = head.position().xy() - meObj.position().xy();
  v.headHalf = FirstCollider(head).size() * 0.5f;
  v.reachHalf = FirstCollider(Need(*e, "PlayerReach")).size() * 0.5f;
  GameObject& groundObj = Need(*e, "GroundSolid");
  v.groundY = groundObj.position().y + FirstCollider(groundObj).size().y / 2;
  GameObject& wallObj = Need(*e, "WallRight");
  v.wallX = wallObj.position().x - FirstCollider(wallObj).size().x / 2;
  GameObject& ceilObj = Need(*e, "Ceiling");
  v.ceilingY = ceilObj.position().y - FirstCollider(ceilObj).size().y / 2;
  Input input;
  input.SetScreen(Screen::ForPixels(1920, 1080));
  selfplay::Controls controls(*e, input);
  selfplay::HumanPolicy policy(7);
  double t = 0;
  play.frames = 1;
  while (e->activeScene() == "Game" && play.frames < 60 * 300) {
    selfplay::ReadMoving(v, t, gc->playIsLive(), controls.shown(), ballObj, meObj, foeObj);
    play.intents.push_back(policy.Decide(v));
    controls.Apply(play.intents.back());
    e->Frame(1.0f / 60);
    ++play.frames;
    t += 1.0 / 60;
    if (!e->pendingScene().empty()) break;  // the final whistle's load of EndGame
  }
  play.goalsLeft = GameController::number_GoalsLeft;
  play.goalsRight = GameController::number_GoalsRight;
  return play;
}

/// Adds up Box2D's own time for its steps (b2World's profile, which holds the
/// last step's): each step hook finds the step before it there.
struct Box2DClock : kick::Component {
  double* ms = nullptr;
  bool first = true;
  void OnPhysicsStep() override {
    if (!first) *ms += engine().physics().world().GetProfile().step;
    first = false;
  }
};

struct MatchRun {
  double speed = 0;           // times faster than real time
  double allocsPerFrame = 0;  // after the first second
  double allocsPerGoal = 0;   // on the frames a goal counted (its celebration copy)
  double allocsPerPlainFrame = 0;  // after the first second, goal frames left out
  double box2dShare = 0;      // of the match's time, Box2D's own steps (timed by Box2D)
  long frames = 0;
  double startupMs = 0;
  bool asRecorded = true;
};

/// Plays "Game" from its first frame until EndGame has loaded, replaying `play`
/// through the on-screen controls when given (else nobody plays the person).
MatchRun PlayTimedMatch(const PersonPlay* play) {
  MatchRun m;
  const auto s0 = Clock::now();
  auto e = MakeEngine();
  e->LoadSceneNow("Game");
  m.startupMs = Seconds(s0, Clock::now()) * 1e3;
  kick::Input input;
  input.SetScreen(kick::Screen::ForPixels(1920, 1080));
  kick::selfplay::Controls controls(*e, input);
  long allocsAfterFirstSecond = 0, countedFrames = 0, goalAllocs = 0, goals = 0;
  double box2dMs = 0;
  e->CreateObject("Box2DClock").AddComponent<Box2DClock>().ms = &box2dMs;
  const auto t0 = Clock::now();
  while (e->activeScene() == "Game" && m.frames < 60 * 300) {
    const long before = g_allocations.load();
    const int goalsBefore = kick::GameController::number_GoalsLeft + kick::GameController::number_GoalsRight;
    if (play && m.frames >= 1 && static_cast<std::size_t>(m.frames - 1) < play->intents.size())
      controls.Apply(play->intents[static_cast<std::size_t>(m.frames - 1)]);
    e->Frame(1.0f / 60);
    ++m.frames;
    if (m.frames > 60 && e->activeScene() == "Game" && e->pendingScene().empty()) {
      allocsAfterFirstSecond += g_allocations.load() - before;
      ++countedFrames;
      if (kick::GameController::number_GoalsLeft + kick::GameController::number_GoalsRight != goalsBefore) {
        goalAllocs += g_allocations.load() - before;
        ++goals;
      }
    }
    if (play && m.frames == play->frames &&
        (kick::GameController::number_GoalsLeft != play->goalsLeft ||
         kick::GameController::number_GoalsRight != play->goalsRight || e->pendingScene() != "EndGame"))
      m.asRecorded = false;
  }
  const double seconds = Seconds(t0, Clock::now());
  m.speed = m.frames / 60.0 / seconds;
  m.allocsPerFrame = countedFrames ? static_cast<double>(allocsAfterFirstSecond) / countedFrames : 0;
  m.allocsPerGoal = goals ? static_cast<double>(goalAllocs) / goals : 0;
  m.allocsPerPlainFrame =
      countedFrames > goals ? static_cast<double>(allocsAfterFirstSecond - goalAllocs) / (countedFrames - goals) : 0;
  m.box2dShare = box2dMs * 1e-3 / seconds * 100;
  return m;
}

void HeadlessMatch() {
  // The person's side is played by selfplay's scripted person. Its looks at the
  // pitch are not the game's work, so the match is first played once to note
  // what it pressed, and the timed runs replay those presses through the same
  // controls into a fresh engine: the same seed and the same presses play the
  // same match, which is checked by its score and length. The match nobody
  // plays (the figure as it was first measured) is timed beside it.
  const PersonPlay play = RecordPersonPlay();
  std::vector<MatchRun> played, idle;
  for (int run = 0; run < 5; ++run) {
    played.push_back(PlayTimedMatch(&play));
    idle.push_back(PlayTimedMatch(nullptr));
  }
  auto median = [](const std::vector<MatchRun>& runs, double MatchRun::*field) {
    std::vector<double> v;
    for (const MatchRun& r : runs) v.push_back(r.*field);
    return Median(v);
  };
  bool same = true;
  for (const MatchRun& r : played) same = same && r.asRecorded;
  if (!same) std::printf("warning: the replayed match did not end as the recorded one\n");
  Report("headless match length (game time)", played.front().frames / 60.0, "s");
  std::printf("%-58s %8d - %d\n", "score of the self-play match (person - computer)", play.goalsLeft, play.goalsRight);
  Report("process start-up: engine + Game scene load", median(played, &MatchRun::startupMs), "ms");
  Report("nobody playing the person: times faster than real time", median(idle, &MatchRun::speed), "x");
  Report("nobody playing the person: Box2D's own steps", median(idle, &MatchRun::box2dShare), "% of it");
  Report("nobody playing the person: allocations per frame", median(idle, &MatchRun::allocsPerFrame), "");
  Report("self-play: Box2D's own steps", median(played, &MatchRun::box2dShare), "% of it");
  Report("headless match (self-play), times faster than real time", median(played, &MatchRun::speed), "x");
  // The engine's whole cost against the physics it runs: Box2D's own steps
  // are the floor (the bare world copied from the engine's steps like it).
  const double overBox2d = 100 / std::max(median(played, &MatchRun::box2dShare), 1e-9);
  Figure("headless match (self-play) / Box2D's own steps in it", overBox2d, "x", "<= 1.15", overBox2d <= 1.15);
  Figure("headless allocations per frame after the first second", median(played, &MatchRun::allocsPerFrame), "", "0",
         median(played, &MatchRun::allocsPerFrame) == 0);
  // Each counted goal places a new copy of the ball's celebration template in
  // the scene, as the match rules ask.
  Report("  of them on the frame of a goal (per goal)", median(played, &MatchRun::allocsPerGoal), "");
  Report("  per frame on every other frame", median(played, &MatchRun::allocsPerPlainFrame), "");
}

struct Soft {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  Soft() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~Soft() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

void DrawnFrame() {
  kick::SdlLibraries libs;
  if (!libs.ok()) {
    std::printf("drawn frame: skipped (%s)\n", libs.error().c_str());
    return;
  }
  auto e = MakeEngine();
  e->LoadSceneNow("Game");
  for (int i = 0; i < 90; ++i) e->Frame(1.0f / 60);
  MovePlayer(*e, 1);
  Soft soft;
  kick::SceneDrawer drawer(soft.renderer, e->assets(), e->log());
  const auto screen = kick::Screen::ForPixels(1920, 1080);
  // The reference: one full-screen texture drawn and presented.
  SDL_Texture* tex = SDL_CreateTexture(soft.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1920, 1080);
  std::vector<Uint32> pixels(1920 * 1080, 0xff336633u);
  SDL_UpdateTexture(tex, nullptr, pixels.data(), 1920 * 4);
  for (int i = 0; i < 5; ++i) drawer.Draw(*e, screen);  // warm the caches
  constexpr int kBatch = 10;
  std::vector<double> ratios, frameMs, bareMs, drawShare, allocs, drawAllocs, steps;
  for (int round = 0; round < 9; ++round) {
    double update = 0, draw = 0;
    long a = 0, drawA = 0;
    for (int i = 0; i < kBatch; ++i) {
      const long before = g_allocations.load();
      const auto t0 = Clock::now();
      e->Frame(1.0f / 60);
      const auto t1 = Clock::now();
      const long beforeDraw = g_allocations.load();
      drawer.Draw(*e, screen);
      SDL_RenderPresent(soft.renderer);
      const auto t2 = Clock::now();
      a += g_allocations.load() - before;
      drawA += g_allocations.load() - beforeDraw;
      update += Seconds(t0, t1);
      draw += Seconds(t1, t2);
      steps.push_back(Seconds(t0, t2) * 1e3);
    }
    const auto b0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      SDL_RenderClear(soft.renderer);
      SDL_RenderCopy(soft.renderer, tex, nullptr, nullptr);
      SDL_RenderPresent(soft.renderer);
    }
    const auto b1 = Clock::now();
    frameMs.push_back((update + draw) / kBatch * 1e3);
    bareMs.push_back(Seconds(b0, b1) / kBatch * 1e3);
    ratios.push_back(frameMs.back() / bareMs.back());
    drawShare.push_back(draw / (update + draw) * 100);
    allocs.push_back(static_cast<double>(a) / kBatch);
    drawAllocs.push_back(static_cast<double>(drawA) / kBatch);
  }
  // A warm frame (drawn from the copies made at drawn size) to look at.
  if (const char* shot = std::getenv("KICKABOUT_FIGURES_FRAME")) {
    drawer.Draw(*e, screen);
    SDL_RenderPresent(soft.renderer);
    IMG_SavePNG(soft.surface, shot);
  }
  SDL_DestroyTexture(tex);
  Report("drawn frame (update + drawing), software 1920x1080", Median(frameMs), "ms");
  Report("bare SDL frame, one full-screen texture", Median(bareMs), "ms");
  Report("share of drawing in the drawn frame", Median(drawShare), "%");
  Figure("drawn frame / bare SDL frame", Median(ratios), "x", "<= 1.5", Median(ratios) <= 1.5);
  Figure("drawn-frame allocations per frame (software)", Median(allocs), "", "0", Median(allocs) == 0);
  Report("  of them in the drawing (the rest in the update)", Median(drawAllocs), "");
  std::sort(steps.begin(), steps.end());
  std::printf("%-58s p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", "frame pacing (drawn frames, work per frame)",
              steps[steps.size() / 2], steps[steps.size() * 95 / 100], steps.back());
}

// Every scene the player can reach, in the order a player meets them.
constexpr const char* kScenes[] = {"Menu", "Team Selection", "Skin Selection", "Game", "EndGame", "Tutorial", "Credits"};

/// Load request to first frame drawn and presented, in ms.
double FirstFrame(kick::Engine& e, kick::SceneDrawer& drawer, SDL_Renderer* renderer, const char* scene) {
  const auto t0 = Clock::now();
  e.LoadScene(scene);
  e.Frame(1.0f / 60);
  drawer.Draw(e, kick::Screen::ForPixels(1920, 1080));
  SDL_RenderPresent(renderer);
  return Seconds(t0, Clock::now()) * 1e3;
}

void FirstFrames() {
  kick::SdlLibraries libs;
  if (!libs.ok()) return;
  Soft soft;
  // The reference, for how loaded the machine is: one full-screen texture
  // drawn and presented.
  SDL_Texture* tex = SDL_CreateTexture(soft.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1920, 1080);
  std::vector<Uint32> pixels(1920 * 1080, 0xff336633u);
  SDL_UpdateTexture(tex, nullptr, pixels.data(), 1920 * 4);
  std::vector<double> bare;
  auto BareFrame = [&] {
    const auto b0 = Clock::now();
    SDL_RenderClear(soft.renderer);
    SDL_RenderCopy(soft.renderer, tex, nullptr, nullptr);
    SDL_RenderPresent(soft.renderer);
    bare.push_back(Seconds(b0, Clock::now()) * 1e3);
  };
  constexpr int kScenesCount = static_cast<int>(std::size(kScenes));
  // KICKABOUT_FIGURES_SCENE limits the cold loads to one scene and skips the
  // journey, for a profiler to look at that scene alone.
  const char* only = std::getenv("KICKABOUT_FIGURES_SCENE");
  // Cold: a new engine and a new drawer for each load, so nothing drawn
  // before helps (the files are in the system's cache, as on any second start).
  std::vector<std::vector<double>> cold(kScenesCount);
  for (int run = 0; run < 5; ++run) {
    for (int i = 0; i < kScenesCount; ++i) {
      if (only && std::string(only) != kScenes[i]) continue;
      auto e = MakeEngine();
      kick::SceneDrawer drawer(soft.renderer, e->assets(), e->log());
      cold[i].push_back(FirstFrame(*e, drawer, soft.renderer, kScenes[i]));
      BareFrame();
    }
  }
  // Played: one engine and one drawer through the screens, as the game goes
  // through them, with two seconds of drawn frames on each (ten on the
  // match, beyond the drawer's 300 idle frames, so what only the menus show
  // is let go as in play). The menus share their background and fonts.
  const char* journey[] = {"Menu", "Team Selection", "Skin Selection", "Game", "EndGame", "Menu", "Tutorial",
                           "Menu", "Credits"};
  std::vector<std::vector<double>> played(kScenesCount);
  for (int run = 0; run < (only ? 0 : 3); ++run) {
    auto e = MakeEngine();
    kick::SceneDrawer drawer(soft.renderer, e->assets(), e->log());
    std::vector<bool> seen(kScenesCount, false);
    for (const char* scene : journey) {
      const double ms = FirstFrame(*e, drawer, soft.renderer, scene);
      const int i = static_cast<int>(std::find_if(std::begin(kScenes), std::end(kScenes),
                                                  [&](const char* s) { return std::string(s) == scene; }) -
                                     std::begin(kScenes));
      if (!seen[i]) played[i].push_back(ms);  // the first visit: what a player waits for first
      seen[i] = true;
      const int frames = std::string(scene) == "Game" ? 600 : 120;
      for (int f = 0; f < frames && e->activeScene() == scene; ++f) {
        e->Frame(1.0f / 60);
        drawer.Draw(*e, kick::Screen::ForPixels(1920, 1080));
      }
      BareFrame();
    }
  }
  SDL_DestroyTexture(tex);
  const double bareMs = Median(bare);
  Report("bare SDL frame during these loads (reference)", bareMs, "ms");
  for (int i = 0; i < kScenesCount; ++i) {
    if (cold[i].empty()) continue;
    if (played[i].empty()) {
      const double c = Median(cold[i]);
      const std::string coldName = std::string("first frame of ") + kScenes[i] + ", cold (load request to drawn)";
      Figure(coldName.c_str(), c, "ms", "< 30", c < 30);
      // The process's first load: no memory of an earlier texture to reuse,
      // as when the game starts in this scene.
      const std::string firstName = std::string("first frame of ") + kScenes[i] + ", first of the process";
      Report(firstName.c_str(), cold[i].front(), "ms");
      continue;
    }
    const double c = Median(cold[i]), p = Median(played[i]);
    const std::string coldName = std::string("first frame of ") + kScenes[i] + ", cold (load request to drawn)";
    Figure(coldName.c_str(), c, "ms", "< 30", c < 30);
    const std::string playedName = std::string("first frame of ") + kScenes[i] + ", on the way through the game";
    Figure(playedName.c_str(), p, "ms", "< 30", p < 30);
    std::printf("%-58s %12.1f x bare frame cold, %.1f x on the way\n", "", c / bareMs, p / bareMs);
  }
}

void ScreenshotFigure() {
  auto e = MakeEngine();
  e->LoadSceneNow("Game");
  for (int i = 0; i < 90; ++i) e->Frame(1.0f / 60);
  kick::HeadlessBackend backend(60);
  const auto file = std::filesystem::temp_directory_path() / "kickabout-bench-shot.png";
  std::string error;
  if (!backend.Screenshot(*e, file, &error)) {
    std::printf("screenshot: skipped (%s)\n", error.c_str());
    return;
  }
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    // Half a second of play between shots, as in a script, so the drawing
    // timed is of a frame that changed (the drawer keeps the last one).
    for (int k = 0; k < 30; ++k) e->Frame(1.0f / 60);
    const auto t0 = Clock::now();
    backend.Screenshot(*e, file, &error);
    ms.push_back(Seconds(t0, Clock::now()) * 1e3);
  }
  std::filesystem::remove(file);
  Figure("screenshot, one 1920x1080 PNG (drawing + writing)", Median(ms), "ms", "< 60", Median(ms) < 60);
}

}  // namespace

int main() {
  // Headless: no window, no sound device.
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::printf("Kickabout performance figures, %u cores\n", std::thread::hardware_concurrency());
  // KICKABOUT_FIGURES_ONLY=first-frames runs the first frames' figures alone.
  if (const char* only = std::getenv("KICKABOUT_FIGURES_ONLY"); only && std::string(only) == "first-frames") {
    FirstFrames();
    std::printf("%d figure(s) over budget\n", kick::bench::g_failed);
    return 0;
  }
  EngineFrameVsBox2D();
  HeadlessMatch();
  DrawnFrame();
  FirstFrames();
  ScreenshotFigure();
  std::printf("%d figure(s) over budget\n", kick::bench::g_failed);
  return 0;
}
