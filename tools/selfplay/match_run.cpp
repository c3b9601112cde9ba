/*
 * Runs one match frame by frame: it loads the scene into a fresh engine, measures the pitch once,
 * then repeats a cycle until the whistle or a time limit. In each cycle the policy sees a View of
 * the positions and picks an Intent, Controls turns that into key presses, and the engine advances
 * one frame. Events are not reported by the game but inferred from sound play counts and velocity
 * changes read before and after each step, so the order of those readings decides who is credited.
 * A MatchWatch follows the positions alongside, and its incidents join the counts in the report.
 */
#include "tools/selfplay/match_run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <cmath>
#include <array>
#include <stdexcept>
#include <vector>

#include "app/register.h"
#include "match/game_controller.h"
#include "match_state/tuning.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/layout.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/sound.h"
#include "players/ai.h"
#include "players/player.h"
#include "tools/selfplay/controls.h"
#include "tools/selfplay/policy.h"
#include "tools/selfplay/tricks.h"

namespace kick::selfplay {

namespace {

/// Game time after which a match that never ends is given up.
constexpr double kGiveUpSeconds = 200;

// Turns a missing object into an exception that names it, so PlayMatch can hold plain references;
// the two helpers below do the same for colliders and bodies.
GameObject& Need(Engine& e, const char* name) {
  GameObject* o = e.Find(name);
  if (!o) throw std::runtime_error(std::string("the match scene has no object \"") + name + "\"");
  return *o;
}

Collider& FirstCollider(GameObject& o) {
  Collider* c = o.GetComponent<Collider>();
  if (!c) throw std::runtime_error("\"" + o.name() + "\" has no collider");
  return *c;
}

Body& BodyIn(GameObject& o) {
  Body* b = o.body();
  if (!b) throw std::runtime_error("\"" + o.name() + "\" has no physics body");
  return *b;
}

// The result is relative to the object, so the caller adds the object's own height. A box with
// offset 1 and height 2 gives 2; a polygon ignores that sum and takes the highest of its points,
// of which it must have at least one.
float HighestPoint(const Collider& c) {
  float top = c.offset().y + c.size().y / 2;
  if (c.shape() == ColliderShape::Polygon) {
    top = c.points().front().y;
    for (Vec2 p : c.points()) top = std::max(top, p.y);
  }
  return top;
}

// Only differences between two readings matter, so an object without a sound source, which reads 0
// each time, simply never signals an event.
int Plays(GameObject& o) {
  SoundSource* s = o.GetComponent<SoundSource>();
  return s ? s->playCount() : 0;
}

/// How long after a push its throw is measured.
constexpr double kThrowSeconds = 0.5;

/// A push whose throw is still to be measured: the gap between the characters
/// when it came, and the frame to measure on.
struct Throw {
  float gap;
  long frame;
  // Decides which character was thrown, and so whose position is checked against the side walls.
  bool byComputer;
};

/// Moments waiting for their picture: which, and on what frame.
struct Pending {
  Moment moment;
  long frame;
};

}  // namespace

// The names become part of the picture file names that main writes. The last return covers a value
// outside the enumerators.
const char* MomentName(Moment m) {
  switch (m) {
    case Moment::Jump: return "jump";
    case Moment::Header: return "header";
    case Moment::Push: return "push";
    case Moment::Goal: return "goal";
  }
  return "?";
}

MatchReport PlayMatch(const MatchConfig& config, std::uint64_t seed) {
  const auto wallStart = std::chrono::steady_clock::now();
  MatchReport rep;
  rep.seed = seed;

  EngineConfig ec;
  ec.assetRoot = config.assets;
  ec.seed = seed;
  ec.seeded = true;
  ec.echoLog = false;  // preferences stay in memory: a run never touches a player's store
  Engine e(ec);
  RegisterGameComponents(e.registry());
  // Nothing is drawn unless a moment's picture is asked for.
  e.SetWatched(static_cast<bool>(config.onMoment));
  if (!e.LoadSceneNow(config.scene))
    throw std::runtime_error(e.log().lines().empty() ? "the scene did not load" : e.log().lines().back());
  const float dt = 1.0f / static_cast<float>(config.fps);
  // Runs before the clock t starts, so gameSeconds does not include it.
  e.Frame(dt);

  // The Ref is kept beside the raw pointer because it can be tested after each frame; gc and the
  // references below must not be touched once it has become empty.
  const Ref<GameController> controller = GameController::instance;
  GameController* gc = controller.get();
  if (!gc) throw std::runtime_error("the match scene has no GameController");
  GameObject& ballObj = Need(e, "Ball");
  GameObject& meObj = Need(e, "Player");
  GameObject& foeObj = Need(e, "AI");
  Body& ball = BodyIn(ballObj);
  Body& me = BodyIn(meObj);
  Body& foe = BodyIn(foeObj);
  AI* computer = foeObj.GetComponent<AI>();
  if (!computer) throw std::runtime_error("\"AI\" has no AI component");
  GameObject& ballHitSound = Need(e, "SoundBallHit");
  GameObject& hurtSound = Need(e, "SoundHurt");

  // What the person knows of the pitch, read from the scene as it is tuned.
  View v;
  // Made positive because the policy subtracts gravity from upward speed when it predicts flights.
  const float g = std::fabs(e.physics().gravity().y);
  v.ballRadius = FirstCollider(ballObj).radius();
  v.ballGravity = g * ball.gravityScale();
  v.meGravity = g * me.gravityScale();
  const Vec2 bodySize = FirstCollider(meObj).size();
  v.halfHeight = bodySize.y / 2;
  GameObject& head = Need(e, "HeadNetPlayer");
  // Measured once and treated as fixed: the policy adds it to the character's predicted position
  // to place the head during a jump.
  v.headOffset = head.position().xy() - meObj.position().xy();
  v.headHalf = FirstCollider(head).size() * 0.5f;
  v.reachHalf = FirstCollider(Need(e, "PlayerReach")).size() * 0.5f;
  GameObject& groundObj = Need(e, "GroundSolid");
  // The top face of the ground, taking the collider as centred on its object: a centre at -4 with
  // height 2 gives -3. The wall's inner face and the ceiling's underside are found the same way,
  // and the policy mirrors the right wall for the left one.
  v.groundY = groundObj.position().y + FirstCollider(groundObj).size().y / 2;
  GameObject& wallObj = Need(e, "WallRight");
  v.wallX = wallObj.position().x - FirstCollider(wallObj).size().x / 2;
  GameObject& ceilObj = Need(e, "Ceiling");
  v.ceilingY = ceilObj.position().y - FirstCollider(ceilObj).size().y / 2;

  PitchBounds bounds;
  bounds.groundY = v.groundY;
  std::array<Roof, 2> roofs;
  int ri = 0;
  for (const char* name : {"GoalLeft", "GoalRight"}) {
    GameObject& goal = Need(e, name);
    roofs[ri++] = {goal.position().x, 0.85f, goal.position().y + HighestPoint(FirstCollider(goal))};
  }
  MatchWatch watch(bounds, roofs);

  Input input;
  input.SetScreen(Screen::ForPixels(1920, 1080));
  Controls controls(e, input);
  // The same seed drives the engine and the person, so a single number selects both.
  const std::unique_ptr<Policy> policy = MakePolicy(config.policy, seed);
  if (!policy) throw std::runtime_error("no policy \"" + config.policy + "\"");

  const Vec2 foeHalf = FirstCollider(foeObj).size() * 0.5f;
  const float ballMass = ball.actualMass();
  std::vector<Pending> pending;
  // Queues nothing when there is no callback, which is what allows the loop's end to call
  // config.onMoment without testing it; calling an empty std::function would throw.
  auto schedule = [&](Moment m, int framesLater) {
    if (config.onMoment) pending.push_back({m, static_cast<long>(e.time().frame()) + framesLater});
  };
  // Pictures of open play: the person away from the goals, the ball close by.
  auto inOpenPlay = [&] {
    return std::fabs(meObj.position().x) < 6 && (ballObj.position().xy() - meObj.position().xy()).Length() < 3;
  };

  std::vector<Throw> throws;
  // At 60 frames a second this is 30 frames.
  const long throwFrames = std::lround(kThrowSeconds * config.fps);
  auto gap = [&] { return std::fabs(foeObj.position().x - meObj.position().x); };
  auto thrown = [&](bool byComputer) {
    throws.push_back({gap(), static_cast<long>(e.time().frame()) + throwFrames, byComputer});
  };
  // Makes hits on consecutive frames count as one shot: a frame adds to computerShots only if the
  // frame before it had none.
  bool computerWasShooting = false;
  int goalsSeen = 0;
  double t = 0;
  // A match that reaches the time limit is not an error; it is reported with the score it has by
  // then.
  while (!gc->EndMatch && t < kGiveUpSeconds) {
    ReadMoving(v, t, gc->playIsLive(), controls.shown(), ballObj, meObj, foeObj);
    v.goalsFor = GameController::number_GoalsLeft;
    const Intent want = policy->Decide(v);

    // The person's actions take effect inside Apply, so a sound that starts between this reading
    // and the one after it is credited to the person.
    const int hitsBefore = Plays(ballHitSound), hurtBefore = Plays(hurtSound);
    const float vyBefore = me.velocity().y;
    controls.Apply(want);
    if (Plays(ballHitSound) > hitsBefore) ++rep.shots;
    if (Plays(hurtSound) > hurtBefore) {
      ++rep.pushes;
      // Noted before the engine advances, so the gap is the one at the moment of the push.
      thrown(false);
      if (std::fabs(meObj.position().x) < 6) schedule(Moment::Push, 8);
    }
    // Looks at the change, not the speed: going from 0 to 9 within Apply is a jump, while 8 to 9
    // is not.
    if (me.velocity().y > vyBefore + 5) {
      ++rep.jumps;
      if (inOpenPlay()) schedule(Moment::Jump, 14);
    }

    // Read afresh after Apply, so that sounds the person has just caused are not counted again for
    // the computer once the frame has run.
    const int hitsMid = Plays(ballHitSound), hurtMid = Plays(hurtSound);
    const Vec2 ballVelBefore = ball.velocity();
    const float foeVyBefore = foe.velocity().y;
    e.Frame(dt);
    t += dt;
    // Only a scene change takes the controller away, and every object with it.
    if (!controller) throw std::runtime_error("the match scene was left before the final whistle");

    const bool computerShooting = Plays(ballHitSound) > hitsMid;
    if (computerShooting && !computerWasShooting) ++rep.computerShots;
    computerWasShooting = computerShooting;
    if (Plays(hurtSound) > hurtMid) {
      ++rep.computerPushes;
      thrown(true);
    }
    for (auto it = throws.begin(); it != throws.end();) {
      if (static_cast<long>(e.time().frame()) < it->frame) {
        ++it;
        continue;
      }
      // A gap of 0.9 that has become 3.4 is a gain of 2.5; one that has become 1.5 gains 0.6 and
      // counts as short. The gain is negative if the two ended up closer.
      const float gain = gap() - it->gap;
      // A character thrown into a side wall stops there, however hard the push.
      const GameObject& pushed = it->byComputer ? meObj : foeObj;
      // With the wall at 8 and a body 1 wide, a centre beyond 7.4 on either side counts as against
      // the wall; the last 0.1 is tolerance.
      if (std::fabs(pushed.position().x) > v.wallX - bodySize.x / 2 - 0.1f) {
        ++rep.throwsAtWall;
        it = throws.erase(it);
        continue;
      }
      ++rep.throwsMeasured;
      if (gain < 1) ++rep.shortThrows;
      rep.leastThrow = std::min(rep.leastThrow, gain);
      it = throws.erase(it);
    }
    // The two limits lie apart so that a rise spread over several frames counts once: after the
    // first frame the earlier speed is no longer below 5.
    if (foe.velocity().y > 10 && foeVyBefore < 5) ++rep.computerJumps;
    // A header clears the ball's velocity and sends it off with one fixed force,
    // so it leaves with the same velocity every time, whatever came before.
    const Vec2 headed = tuning::kHeaderForce * (Time::kFixedStep / ballMass);
    const Vec2 nowVel = ball.velocity();
    // The last condition requires a real change of velocity, so a ball already flying at header
    // speed is not counted again on the next frame. The sideways tolerance scales with headed.x,
    // so the test can pass only while that is positive.
    if (std::fabs(nowVel.x - headed.x) < 0.03f * headed.x && std::fabs(nowVel.y - headed.y) < 0.6f &&
        (ballVelBefore - nowVel).Length() > 0.5f) {
      ++rep.headers;
      if (inOpenPlay()) schedule(Moment::Header, 2);
    }
    const int goals = GameController::number_GoalsLeft + GameController::number_GoalsRight;
    if (goals > goalsSeen) {
      goalsSeen = goals;
      schedule(Moment::Goal, 20);
    }

    // The order must match kBall, kPerson and kComputer, which index this array in the trace
    // below.
    const std::array<Piece, kWhoCount> pieces = {
        Piece{ballObj.position().xy(), {v.ballRadius, v.ballRadius}},
        Piece{meObj.position().xy(), bodySize * 0.5f},
        Piece{foeObj.position().xy(), foeHalf},
    };
    watch.Observe(dt, gc->playIsLive(), pieces);
    if (config.trace && e.time().frame() % static_cast<std::uint64_t>(config.traceEvery) == 0) {
      const Vec2 b = pieces[kBall].at, p = pieces[kPerson].at, c = pieces[kComputer].at, bv = ball.velocity();
      const Player& pc = *meObj.GetComponent<Player>();
      // For the person, S and P show that canShoot and canPush are set and T that the collider is
      // a trigger; for the computer, S and H stand for canShootAI and canHead. A dash means the
      // flag is off.
      std::fprintf(config.trace,
                   "%6.2f %-5s %d-%d ball (%6.2f %6.2f) v (%6.2f %6.2f)  person (%6.2f %6.2f) %s%s%s%s  "
                   "computer (%6.2f %6.2f) %s%s%s\n",
                   t, gc->playIsLive() ? "live" : "pause", GameController::number_GoalsLeft,
                   GameController::number_GoalsRight, b.x, b.y, bv.x, bv.y, p.x, p.y,  //
                   pc.canShoot ? "S" : "-", pc.canPush ? "P" : "-", FirstCollider(meObj).isTrigger() ? "T" : "-",
                   controls.shown() ? "" : " thrown", c.x, c.y,  //
                   computer->canShootAI ? "S" : "-", computer->canHead ? "H" : "-", computer->enabled() ? "" : " pushed");
    }

    // Pictures still waiting when the loop ends are dropped, such as that of a goal fewer than 20
    // frames before the end.
    for (auto it = pending.begin(); it != pending.end();) {
      if (static_cast<long>(e.time().frame()) >= it->frame) {
        // A moment of play overtaken by a goal is left for a later one.
        if (it->moment == Moment::Goal || gc->playIsLive()) config.onMoment(it->moment, e);
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
  }
  controls.ReleaseAll();
  watch.Finish();

  // The left count is the person's, who plays the left side, not the number of balls in the left
  // goal.
  rep.goalsPerson = GameController::number_GoalsLeft;
  rep.goalsComputer = GameController::number_GoalsRight;
  rep.incidents = watch.incidents();
  rep.gameSeconds = t;
  // Covers the whole call, including the scene load and any pictures taken on the way, so it is no
  // measure of the frames alone.
  rep.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return rep;
}

}  // namespace kick::selfplay
