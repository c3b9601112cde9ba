// The engine's frame against a bare Box2D world stepping the same bodies.
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "benchmarks/figures.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace figures {

namespace {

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

}  // namespace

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

}  // namespace figures
