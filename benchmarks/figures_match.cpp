// A whole headless match: its speed against real time, Box2D's share of it and
// the allocations per frame, with the scripted person playing or nobody.
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "benchmarks/figures.h"
#include "match/game_controller.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/layout.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "tools/selfplay/controls.h"
#include "tools/selfplay/policy.h"

namespace figures {

namespace {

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

/// Plays "Game" from its first frame until it asks for EndGame, replaying `play`
/// through the on-screen controls when given (else nobody plays the person).
MatchRun PlayTimedMatch(const PersonPlay* play, bool watched = false) {
  MatchRun m;
  const auto s0 = Clock::now();
  auto e = MakeEngine();
  // As self-play plays: nothing is drawn, so what only sets the drawing waits.
  e->SetWatched(watched);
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
    // The match ends with the final whistle's request for EndGame; loading the
    // result screen is a scene load, not the match (its figure is apart).
    if (!e->pendingScene().empty()) break;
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

}  // namespace

void HeadlessMatch() {
  // The person's side is played by selfplay's scripted person. Its looks at the
  // pitch are not the game's work, so the match is first played once to note
  // what it pressed, and the timed runs replay those presses through the same
  // controls into a fresh engine: the same seed and the same presses play the
  // same match, which is checked by its score and length. The match nobody
  // plays (the figure as it was first measured) is timed beside it.
  const PersonPlay play = RecordPersonPlay();
  std::vector<MatchRun> played, idle, watched;
  for (int run = 0; run < 5; ++run) {
    played.push_back(PlayTimedMatch(&play));
    idle.push_back(PlayTimedMatch(nullptr));
    watched.push_back(PlayTimedMatch(&play, true));
  }
  auto median = [](const std::vector<MatchRun>& runs, double MatchRun::*field) {
    std::vector<double> v;
    for (const MatchRun& r : runs) v.push_back(r.*field);
    return Median(v);
  };
  bool same = true;
  for (const MatchRun& r : played) same = same && r.asRecorded;
  for (const MatchRun& r : watched) same = same && r.asRecorded;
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
  Report("  the same with what only sets the drawing run too", 100 / std::max(median(watched, &MatchRun::box2dShare), 1e-9),
         "x");
  Figure("headless allocations per frame after the first second", median(played, &MatchRun::allocsPerFrame), "", "0",
         median(played, &MatchRun::allocsPerFrame) == 0);
  // Each counted goal places the ball's celebration template in the scene, as
  // the match rules ask; the copy kept ready from the match's start asks for none.
  Report("  of them on the frame of a goal (per goal)", median(played, &MatchRun::allocsPerGoal), "");
  Report("  per frame on every other frame", median(played, &MatchRun::allocsPerPlainFrame), "");
}

}  // namespace figures
