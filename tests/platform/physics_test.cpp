// The physics layer on Box2D: trigger delivery, switching colliders, overlap
// queries, forces, and the Box2D pitfalls the layer works around.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/physics.h"
#include "tests/platform/recorder.h"
#include "tests/support/test_engine.h"

namespace kick::test {

// Writes settings past the setters, the way scene data reaches them.
struct PhysicsPeer {
  // Each accessor returns a reference, so the BAD_COLLIDER and BAD_BODY macros can assign through
  // it. Their member argument is the accessor's name here, so renaming one means changing the
  // tables too.
  static ColliderShape& shape(Collider& c) { return c.shape_; }
  static Vec2& size(Collider& c) { return c.size_; }
  static float& radius(Collider& c) { return c.radius_; }
  static Vec2& offset(Collider& c) { return c.offset_; }
  static std::vector<Vec2>& points(Collider& c) { return c.points_; }
  static float& friction(Collider& c) { return c.friction_; }
  static float& bounciness(Collider& c) { return c.bounciness_; }
  static float& density(Collider& c) { return c.density_; }
  static int& layer(Collider& c) { return c.layer_; }
  static BodyType& type(Body& b) { return b.type_; }
  static float& mass(Body& b) { return b.mass_; }
  static float& gravityScale(Body& b) { return b.gravityScale_; }
  static float& linearDamping(Body& b) { return b.linearDamping_; }
  static float& angularDamping(Body& b) { return b.angularDamping_; }
};

namespace {

constexpr float kStep = Time::kFixedStep;

// An engine of its own for a test or for one round of a loop, with gravity off, so bodies stay
// where they are put unless the test moves them. Tests about falling or resting switch gravity on
// themselves.
struct World {
  SceneFixture f;
  // Refers into f, so it has to stay declared after it: members are initialised in the order of
  // declaration.
  Engine& e = *f.engine;
  World() { e.physics().SetGravity({0, 0}); }

  // A box without a Body, which the physics layer keeps on a static body. The name doubles as the
  // tag, and the tag is what a Recorder reports for the other side of an overlap, as in "Goal".
  GameObject& Zone(const std::string& name, Vec2 at, Vec2 size, bool trigger = true) {
    auto& o = e.CreateObject(name);
    o.SetTag(name);
    o.SetPosition(at);
    auto& c = o.AddComponent<Collider>();
    c.SetSize(size);
    c.SetTrigger(trigger);
    return o;
  }
  // A circle of radius 0.3. The Body is added before the Collider, so the shape is built on the
  // ball's own body.
  GameObject& Ball(Vec2 at, BodyType type = BodyType::Dynamic) {
    auto& o = e.CreateObject("ball");
    o.SetTag("Ball");
    o.SetPosition(at);
    auto& b = o.AddComponent<Body>();
    b.SetType(type);
    auto& c = o.AddComponent<Collider>();
    c.SetShape(ColliderShape::Circle);
    c.SetRadius(0.3f);
    return o;
  }
  // Frames exactly one fixed step long, so n frames run n physics steps with nothing carried over.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) e.Frame(kStep);
  }
};

// Does in its trigger hook what a game hook may do: moves the other object, changes its own
// collider and switches its own object off. It notes whether Box2D's world was still locked at
// that moment.
class LockProbe : public Component {
 public:
  bool sawLocked = false;
  int enters = 0;
  void OnTriggerEnter(GameObject& other) override {
    ++enters;
    sawLocked = engine().physics().world().IsLocked();
    // All of these assert inside a Box2D callback; after the step they are fine.
    other.SetPosition({5, 5});
    gameObject().GetComponent<Collider>()->SetTrigger(false);
    gameObject().SetActive(false);
  }
};

TEST(Triggers, AreDeliveredAfterTheStepWhereChangesAreAllowed) {
  World w;
  auto& zone = w.Zone("Goal", {0, 0}, {2, 2});
  auto& probe = zone.AddComponent<LockProbe>();
  w.Ball({0, 0});
  // The ball is inside from the start, so the first step reports the overlap. The second step
  // shows that the hook's changes leave a world that can step on, and that the enter is not
  // repeated.
  w.Steps(2);
  EXPECT_EQ(probe.enters, 1);
  EXPECT_FALSE(probe.sawLocked);
  EXPECT_FALSE(zone.activeSelf());
}

TEST(Triggers, ReachSwitchedOffComponentsOfTheColliderAndItsBody) {
  World w;
  auto& zone = w.Zone("Goal", {0, 0}, {2, 2});
  auto& zoneRec = zone.AddComponent<Recorder>();
  // Switching a component off silences its frame hooks but not its trigger hooks, which the two
  // enters counted below depend on.
  zoneRec.SetEnabled(false);
  auto& ball = w.Ball({0, 3});
  // A trigger on a child of the ball: moved by the ball's body, heard by both.
  auto& reach = w.e.CreateObject("reach", &ball);
  reach.SetTag("Reach");
  auto& reachCol = reach.AddComponent<Collider>();
  reachCol.SetShape(ColliderShape::Circle);
  reachCol.SetRadius(0.5f);
  reachCol.SetTrigger(true);
  auto& reachRec = reach.AddComponent<Recorder>();
  auto& ballRec = ball.AddComponent<Recorder>();
  w.Steps(1);
  // At height 3 the reach circle ends at 2.5 and the zone's top is at 1, so nothing overlaps yet.
  EXPECT_EQ(zoneRec.enters, 0);
  ball.SetPosition({0, 0});
  w.Steps(1);
  EXPECT_EQ(zoneRec.enters, 2);  // the ball and its reach zone, though switched off
  EXPECT_EQ(ballRec.enters, 2);  // its own collider and its child's
  // The child hears only of its own collider, while the ball's body hears of both. The zone has
  // one collider, so one enter is all that can arrive here.
  EXPECT_EQ(reachRec.enters, 1);
  EXPECT_EQ(reachRec.lastOther, "Goal");
  ball.SetPosition({0, 6});
  w.Steps(1);
  EXPECT_EQ(zoneRec.exits, 2);
  EXPECT_EQ(reachRec.exits, 1);
}

// The ball sits 2 units from the nearest edge of the 4x4 box, so the single step against the solid
// box cannot push it out. It is still inside when the trigger comes back, which the second enter
// needs.
TEST(Triggers, ATriggerSwitchedToSolidAndBackWhileOverlapping) {
  World w;
  auto& zone = w.Zone("Body", {0, 0}, {4, 4});
  auto& rec = w.Ball({0, 0}).AddComponent<Recorder>();
  w.Steps(1);
  ASSERT_EQ(rec.enters, 1);
  auto* col = zone.GetComponent<Collider>();
  col->SetTrigger(false);
  w.Steps(1);
  EXPECT_EQ(rec.exits, 1);  // a solid collider is no trigger overlap any more
  EXPECT_FALSE(col->isTrigger());
  col->SetTrigger(true);
  w.Steps(1);
  EXPECT_EQ(rec.enters, 2);  // and a trigger again while still overlapping
  EXPECT_EQ(rec.exits, 1);
}

TEST(Triggers, AColliderSwitchedOffAndOnEvenWithASleepingBodyInside) {
  World w;
  auto& zone = w.Zone("Zone", {0, 0}, {2, 2});
  auto& ball = w.Ball({0, 0});
  auto& rec = ball.AddComponent<Recorder>();
  w.Steps(1);
  ASSERT_EQ(rec.enters, 1);
  auto* col = zone.GetComponent<Collider>();
  // Switching the collider off takes its shape out of the world at once, before any step. The exit
  // still has to reach the ball, and does so with the next step.
  col->SetEnabled(false);
  EXPECT_FALSE(col->inWorld());
  w.Steps(1);
  EXPECT_EQ(rec.exits, 1);
  ball.body()->b2()->SetAwake(false);  // Box2D would never begin a contact with it
  // The zone's body is static and the ball is asleep, and Box2D skips a pair in which no moving
  // body is awake. Putting the collider back therefore has to wake what lies inside it, or the
  // second enter would not come.
  col->SetEnabled(true);
  w.Steps(1);
  EXPECT_EQ(rec.enters, 2);
  // Deactivating the zone's object ends the overlap the same way.
  zone.SetActive(false);
  w.Steps(1);
  EXPECT_EQ(rec.exits, 2);
}

// The zone is static, and Box2D makes a contact only if at least one of the two bodies is dynamic.
// A kinematic ball inside the zone is therefore not reported, however long it stays there.
TEST(Triggers, NeedADynamicBody) {
  for (BodyType type : {BodyType::Dynamic, BodyType::Kinematic}) {
    World w;
    w.Zone("Zone", {0, 0}, {2, 2});
    auto& rec = w.Ball({0, 0}, type).AddComponent<Recorder>();
    w.Steps(2);
    EXPECT_EQ(rec.enters, type == BodyType::Dynamic ? 1 : 0);
  }
}

TEST(Triggers, AreNotDeliveredToRemovedObjects) {
  World w;
  auto& zone = w.Zone("Zone", {0, 0}, {2, 2});
  std::vector<std::string> heard;
  zone.AddComponent<Recorder>().journal = &heard;  // the journal outlives the zone
  auto& ball = w.Ball({0, 4});
  w.Steps(1);
  ball.SetPosition({0, 0});
  // Removal takes effect at the end of the frame, so the zone still exists during the next step,
  // just when the ball has arrived inside it. The enter must be held back in that step as well,
  // not only once the zone is gone.
  w.e.Remove(zone);
  w.Steps(3);
  // Counts the one entry that matters, because the Recorder also writes its other hooks to the
  // journal.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "r.enter:Ball"), 0);
}

// Loads another scene at once from its trigger hook, which frees every object
// of the scene (both sides of the overlap included) before the hook returns.
class LoadsOnEnter : public Component {
 public:
  std::vector<std::string>* journal = nullptr;
  void OnTriggerEnter(GameObject&) override {
    // The entry is written before the load, since LoadSceneNow frees this component while its hook
    // is still running. After that call no member may be touched, not even the journal pointer.
    journal->push_back("load");
    engine().LoadSceneNow("Next");
  }
};

TEST(Triggers, AHookThatLoadsASceneAtOnceEndsTheDeliveryToTheOldScene) {
  World w;
  w.f.dir.Write("scenes/Next.json", R"({"objects": [{"name": "Fresh"}]})");
  std::vector<std::string> heard;  // outlives both scenes
  // Both directions are tried because the overlap is told to two sides. Whichever side loads, the
  // delivery must not go on with pointers to the other side or to further components on its own.
  for (bool zoneLoads : {true, false}) {
    heard.clear();
    ASSERT_TRUE(w.e.LoadSceneNow("Next"));  // an empty start each round
    auto& zone = w.Zone("Zone", {0, 0}, {2, 2});
    auto& ball = w.Ball({0, 0});
    // On the zone and its trigger's other side alike, with a listener behind it.
    GameObject& loader = zoneLoads ? zone : ball;
    GameObject& listener = zoneLoads ? ball : zone;
    // The loading component is added before the Recorder on the same object, so there is a later
    // listener on that object which must stay silent after the load.
    loader.AddComponent<LoadsOnEnter>().journal = &heard;
    loader.AddComponent<Recorder>().journal = &heard;
    listener.AddComponent<Recorder>().journal = &heard;
    w.Steps(2);
    // zone, ball, loader and listener refer to freed objects once the load has happened, so the
    // checks go by name through the engine.
    EXPECT_EQ(w.e.activeScene(), "Next");
    ASSERT_NE(w.e.Find("Fresh"), nullptr);
    EXPECT_EQ(w.e.Find("Zone"), nullptr);
    // Whatever heard of the overlap before the load, nothing of the old scene
    // hears of it after.
    const auto load = std::find(heard.begin(), heard.end(), "load");
    // Has to stop the test here: std::next of the end iterator below would be undefined.
    ASSERT_NE(load, heard.end());
    // The message reads the entry after the load only when the comparison fails, and then there is
    // one to read.
    EXPECT_EQ(std::next(load), heard.end()) << "heard after the load: " << *std::next(load);
  }
}

TEST(OverlapCircle, TestsTheLayerMaskAndTheShapes) {
  World w;
  auto& ground = w.Zone("Ground", {0, -1}, {10, 2}, false);  // top surface at y = 0
  ground.GetComponent<Collider>()->SetLayer(3);
  struct Case {
    Vec2 at;
    float radius;
    std::uint32_t mask;
    bool hit;
  };
  // The ground's surface is at y = 0 and a circle reaches down to its centre minus its radius. 0.1
  // - 0.2 = -0.1 touches and 0.3 - 0.2 = 0.1 is clear, while 0.205 - 0.2 = 0.005 touches only
  // because of the skin. The ground ends at x = 5, so the circle at x = 6 is 0.8 short of it. Bit
  // 3 of the mask stands for layer 3.
  const Case cases[] = {
      {{0, 0.1f}, 0.2f, 1u << 3, true},          // feet just above the surface
      {{0, 0.1f}, 0.2f, 1u << 4, false},         // another layer
      {{0, 0.1f}, 0.2f, (1u << 4) | (1u << 3), true},
      {{0, 0.3f}, 0.2f, 1u << 3, false},         // clear of the ground
      {{0, 0.205f}, 0.2f, 1u << 3, true},        // within Box2D's 0.01 polygon skin
      {{6, 0.1f}, 0.2f, 1u << 3, false},         // past its end
  };
  for (const Case& c : cases)
    EXPECT_EQ(w.e.physics().OverlapCircle(c.at, c.radius, LayerMask{c.mask}) != nullptr, c.hit)
        << c.at.x << "," << c.at.y << " mask " << c.mask;
}

// With mass 2 and a step of 0.02 s the forces give 10 x 0.02 / 2 = 0.1 along x and -4 x 0.02 / 2 =
// -0.04 along y. The second step would double both if the force were still there.
TEST(Forces, AreContinuousForTheNextStepOnly) {
  World w;
  auto& ball = w.Ball({0, 0});
  auto* body = ball.body();
  body->SetMass(2);
  ASSERT_FLOAT_EQ(body->actualMass(), 2);
  body->AddForce({10, 0});
  body->AddForce({0, -4});  // forces before a step add up
  w.Steps(1);
  EXPECT_NEAR(body->velocity().x, 10 * kStep / 2, 1e-5);
  EXPECT_NEAR(body->velocity().y, -4 * kStep / 2, 1e-5);
  w.Steps(1);  // cleared after the step: the velocity stays
  EXPECT_NEAR(body->velocity().x, 10 * kStep / 2, 1e-5);
}

TEST(Bodies, KeepTheirMassWhenCollidersChange) {
  World w;
  auto& ball = w.Ball({0, 0});
  ball.body()->SetMass(0.5f);
  auto& reach = w.e.CreateObject("reach", &ball);
  auto& c = reach.AddComponent<Collider>();
  // A 3x3 box on a child belongs to the ball's body, and Box2D works a body's mass out again when
  // a fixture with density is added. The configured 0.5 has to be put back after each such change,
  // here for a new size and below for the trigger switch.
  c.SetSize({3, 3});
  EXPECT_FLOAT_EQ(ball.body()->actualMass(), 0.5f);
  c.SetTrigger(true);
  EXPECT_FLOAT_EQ(ball.body()->actualMass(), 0.5f);
}

TEST(Bodies, MoveAtMostTwoUnitsPerStep) {
  World w;
  auto& ball = w.Ball({0, 0});
  // 500 units per second asks for 10 units in a step of 0.02 s, and Box2D cuts that to 2. Fast
  // objects therefore cover less ground than their velocity says.
  ball.body()->SetVelocity({500, 0});
  w.Steps(1);
  EXPECT_NEAR(ball.position().x, 2.0f, 1e-4);  // Box2D's b2_maxTranslation
}

TEST(Bodies, TheObjectFollowsTheBodyAndTeleportsIt) {
  World w;
  w.e.physics().SetGravity({0, -10});
  auto& ball = w.Ball({0, 0});
  w.Steps(10);
  // Ten steps of free fall at 10 units per second squared come to 0.004 x (1 + 2 + ... + 10) =
  // 0.22 units, well past the 0.1 asked for.
  EXPECT_LT(ball.position().y, -0.1f);
  ball.SetPosition({1, 2});
  // Checked without a step in between: moving the object moves its body at once. The rotation
  // below goes the other way, from the body to the object.
  EXPECT_NEAR(ball.body()->b2()->GetPosition().x, 1, 1e-6);
  ball.body()->SetRotation(0);
  EXPECT_FLOAT_EQ(ball.rotation(), 0);
}

// --- settings changed after attaching ----------------------------------------

TEST(ColliderSettings, AGroundThatGrowsUnderABallCatchesIt) {
  World w;
  w.e.physics().SetGravity({0, -10});
  auto& ground = w.Zone("Ground", {0, -0.5f}, {1, 1}, false);
  auto& ball = w.Ball({3, 1});  // beside the 1x1 ground
  // At first the ground spans x from -0.5 to 0.5 and the ball at x = 3 would fall past it. Grown
  // to 10 it reaches from -5 to 5, so the ball can land only if the fixture was built anew with
  // the new size.
  ground.GetComponent<Collider>()->SetSize({10, 1});
  w.Steps(100);
  EXPECT_NEAR(ball.position().y, 0.3f, 0.02f);  // resting on it, radius 0.3
  EXPECT_NEAR(ball.position().x, 3, 0.01f);
  // And one that stops touching the ball's layer lets it through.
  ground.GetComponent<Collider>()->SetCollidesWith(LayerMask{1u << 5});
  w.Steps(20);
  EXPECT_LT(ball.position().y, -0.5f);
}

// Each change comes with a point the new shape covers and one it does not. Several misses lie
// where the old box was, so a query that still saw the old shape would fail: the offset case
// misses at the origin and the polygon case at (-0.4, -0.4).
TEST(ColliderSettings, OverlapQueriesSeeTheNewShape) {
  // Static because the default member initialisers of the local struct use it, and a local class
  // cannot use an automatic variable of the function around it. The 16 bits cover layers 0 to 15.
  static constexpr LayerMask kAll{0xFFFFu};
  struct Case {
    const char* what;
    std::function<void(Collider&)> change;
    Vec2 hit, miss;
    LayerMask hitMask = kAll, missMask = kAll;
  };
  // Every change starts from a 1x1 box at the origin on layer 0.
  const Case cases[] = {
      {"grown box", [](Collider& c) { c.SetSize({6, 1}); }, {2.5f, 0}, {0, 1}},
      {"circle", [](Collider& c) { c.SetShape(ColliderShape::Circle); c.SetRadius(2); }, {1.2f, 1.2f}, {1.6f, 1.6f}},
      {"offset", [](Collider& c) { c.SetOffset({5, 0}); }, {5, 0}, {0, 0}},
      {"polygon",
       [](Collider& c) {
         // Points go first: a polygon without points is refused, so the shape can only be switched
         // once they are there. The hit point (1.5, 1.5) is inside because 1.5 + 1.5 is less than
         // 4.
         c.SetPoints({{0, 0}, {4, 0}, {0, 4}});
         c.SetShape(ColliderShape::Polygon);
       },
       {1.5f, 1.5f}, {-0.4f, -0.4f}},
      {"capsule", [](Collider& c) { c.SetShape(ColliderShape::Capsule); c.SetSize({1, 4}); }, {0, 1.8f},
       {0.48f, 1.95f}},
      {"layer", [](Collider& c) { c.SetLayer(4); }, {0, 0}, {0, 0}, LayerMask{1u << 4}, LayerMask{1u << 0}},
  };
  for (const Case& c : cases) {
    World w;
    auto& zone = w.Zone("Zone", {0, 0}, {1, 1}, false);
    // Applied to a collider already in the world, which is the point of the test: the query below
    // runs without a step, so the change has to reach Box2D at once.
    c.change(*zone.GetComponent<Collider>());
    EXPECT_NE(w.e.physics().OverlapCircle(c.hit, 0.05f, c.hitMask), nullptr) << c.what;
    EXPECT_EQ(w.e.physics().OverlapCircle(c.miss, 0.05f, c.missMask), nullptr) << c.what;
  }
}

// Friction and bounciness are kept in a Box2D contact from the time it was made, so a change must
// be passed on to existing contacts. Rebuilding the fixture would do that too, but it would end
// the overlaps and report a false exit and enter.
TEST(ColliderSettings, MaterialChangesReachExistingContactsWithoutEndingOverlaps) {
  World w;
  w.e.physics().SetGravity({0, -10});
  w.Zone("Ground", {0, -0.5f}, {40, 1}, false)
      .GetComponent<Collider>()
      ->SetFriction(1);
  auto& block = w.e.CreateObject("block");
  block.SetPosition({0, 0.5f});
  block.AddComponent<Body>();
  auto& blockCol = block.AddComponent<Collider>();
  blockCol.SetFriction(0);  // Box2D mixes sqrt(1 x 0): no grip
  auto& zone = w.Zone("Zone", {0, 0.5f}, {4, 4});
  auto& rec = zone.AddComponent<Recorder>();
  w.Steps(20);
  ASSERT_EQ(rec.enters, 1);
  block.body()->SetVelocity({3, 0});
  w.Steps(5);
  EXPECT_NEAR(block.body()->velocity().x, 3, 0.01f);
  blockCol.SetFriction(1);  // the contact with the ground takes it up at once
  w.Steps(5);
  // With friction 1 the block loses up to 10 x 0.02 = 0.2 of its speed in a step, so five steps
  // bring it from 3 to about 2. At this point it has moved roughly half a unit and is still well
  // inside the 4x4 zone.
  EXPECT_LT(block.body()->velocity().x, 2.5f);
  auto* zoneCol = zone.GetComponent<Collider>();
  // Density is set along with the material because it affects the mass, not the overlap. None of
  // the three may count as leaving and entering again.
  zoneCol->SetFriction(0.9f);
  zoneCol->SetBounciness(0.5f);
  zoneCol->SetDensity(2);
  w.Steps(1);
  EXPECT_EQ(rec.enters, 1);  // the block never left the zone
  EXPECT_EQ(rec.exits, 0);
}

TEST(BodySettings, ApplyAfterAttach) {
  World w;
  w.e.physics().SetGravity({0, -10});
  auto& ball = w.Ball({0, 0});
  Body& b = *ball.body();
  b.SetGravityScale(0);
  w.Steps(60);
  EXPECT_NEAR(ball.position().y, 0, 1e-4);
  ASSERT_FALSE(b.b2()->IsAwake());  // still for over half a second: asleep
  // A sleeping body ignores gravity in Box2D, so the setter has to wake it as well as store the
  // new scale; without that the ball would stay at 0.
  b.SetGravityScale(1);
  w.Steps(10);
  EXPECT_LT(ball.position().y, -0.05f);
  b.SetType(BodyType::Static);
  const float y = ball.position().y;
  w.Steps(10);
  EXPECT_FLOAT_EQ(ball.position().y, y);
  b.SetType(BodyType::Dynamic);
  EXPECT_FLOAT_EQ(b.actualMass(), 1);  // Box2D resets it on a type change
  w.Steps(10);
  EXPECT_LT(ball.position().y, y - 0.05f);
  b.SetMass(3);
  // Box2D works the mass out again when fixed rotation changes, which would drop the 3 set just
  // before. The layer must set it again, as the check on actualMass shows.
  b.SetFixedRotation(true);
  EXPECT_TRUE(b.b2()->IsFixedRotation());
  EXPECT_FLOAT_EQ(b.actualMass(), 3);
  b.SetLinearDamping(2);
  b.SetAngularDamping(3);
  b.SetBullet(true);
  EXPECT_FLOAT_EQ(b.b2()->GetLinearDamping(), 2);
  EXPECT_FLOAT_EQ(b.b2()->GetAngularDamping(), 3);
  EXPECT_TRUE(b.b2()->IsBullet());
}

// Builds the same shapes twice, once through Collider with mass 0, which means mass from density,
// and once on a bare Box2D body. The 1x2 box of density 1 weighs 2 with its centre at its offset
// (1, -2). In the last case the circle weighs about 0.28 and the box 4, so the centre lies near
// (-0.80, 0.93).
TEST(Bodies, MassFromDensityMatchesBox2DsOwn) {
  struct Part {
    ColliderShape shape;
    Vec2 size;
    float radius;
    Vec2 offset;
    std::vector<Vec2> points;
    float density;
  };
  const std::vector<std::vector<Part>> bodies = {
      {{ColliderShape::Circle, {1, 1}, 0.5f, {0, 0}, {}, 2}},
      {{ColliderShape::Box, {1, 2}, 0.5f, {1, -2}, {}, 1}},
      {{ColliderShape::Capsule, {0.8f, 1.6f}, 0.5f, {0, 0.3f}, {}, 3}},
      {{ColliderShape::Polygon, {1, 1}, 0.5f, {0, 0}, {{-1, 0}, {2, 0}, {0.5f, 1.5f}}, 1}},
      {{ColliderShape::Circle, {1, 1}, 0.3f, {2, 0}, {}, 1}, {ColliderShape::Box, {2, 0.5f}, 0.5f, {-1, 1}, {}, 4}},
  };
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    World w;
    auto& o = w.e.CreateObject("o");
    o.SetPosition({1, 1});
    o.AddComponent<Body>().SetMass(0);
    // The same shapes with their densities on a body whose mass Box2D works out.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* ref = w.e.physics().world().CreateBody(&def);
    for (const Part& p : bodies[i]) {
      auto& c = o.AddComponent<Collider>();
      // Points are set before the shape, since a polygon without any is refused. The other parts
      // leave the points alone, as an empty list would be refused too.
      if (!p.points.empty()) c.SetPoints(p.points);
      c.SetShape(p.shape);
      c.SetSize(p.size);
      c.SetRadius(p.radius);
      c.SetOffset(p.offset);
      c.SetDensity(p.density);
      // The fixture is read on the next line, so a collider that was left out of the world has to
      // stop the test here.
      ASSERT_TRUE(c.inWorld());
      // Copies the shape Box2D really holds, with the offset already in it, so both bodies weigh
      // the same geometry and differ only in who does the sum.
      ref->CreateFixture(c.fixture()->GetShape(), p.density);
    }
    b2Body* b = o.body()->b2();
    EXPECT_NEAR(b->GetMass(), ref->GetMass(), 1e-4f * ref->GetMass()) << i;
    EXPECT_NEAR(b->GetLocalCenter().x, ref->GetLocalCenter().x, 1e-5f) << i;
    EXPECT_NEAR(b->GetLocalCenter().y, ref->GetLocalCenter().y, 1e-5f) << i;
    EXPECT_NEAR(b->GetInertia(), ref->GetInertia(), 1e-4f * ref->GetInertia()) << i;
    // A configured mass scales all of it.
    o.body()->SetMass(2 * ref->GetMass());
    // Inertia grows in step with the mass as long as the shapes stay the same, so twice the mass
    // means twice the inertia; the centre does not come into it.
    EXPECT_NEAR(b->GetInertia(), 2 * ref->GetInertia(), 2e-4f * ref->GetInertia()) << i;
  }
}

// --- what Box2D would refuse -------------------------------------------------

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinity fails an ordinary range check, but NaN makes comparisons false and can slip past a test
// for "too large". That is why the tables below try both.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A setting the setter must refuse and, written past it, Check must name.
#define BAD_COLLIDER(field, Setter, member, ...)                            \
  BadCollider {                                                             \
    field, [](Collider& c) { c.Setter(__VA_ARGS__); },                      \
        [](Collider& c) { PhysicsPeer::member(c) = __VA_ARGS__; }, #Setter "(" #__VA_ARGS__ ")" \
  }
// Takes the value as variable arguments because Vec2{0, 1} has a comma, which the preprocessor
// would take for a separator. The same text becomes the setter call, the direct write and the
// label, so the three cannot drift apart.
#define BAD_BODY(field, Setter, member, ...)                                \
  BadBody {                                                                 \
    field, [](Body& b) { b.Setter(__VA_ARGS__); }, [](Body& b) { PhysicsPeer::member(b) = __VA_ARGS__; }, \
        #Setter "(" #__VA_ARGS__ ")"                                        \
  }

// One refused value in both of its ways in: set goes through the setter and write past it. field
// is the name the error must carry, and what labels the case in a failure.
struct BadCollider {
  const char* field;
  std::function<void(Collider&)> set, write;
  const char* what;
};
struct BadBody {
  const char* field;
  std::function<void(Body&)> set, write;
  const char* what;
};

// Looks at the whole log and not only at the last line, since other messages may follow the one
// looked for.
bool Logged(Engine& e, const std::string& text) {
  for (const std::string& line : e.log().lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(ColliderChecks, RefuseEverythingBox2DWouldAssertOn) {
  using V = std::vector<Vec2>;
  // A name such as points[2] means that a single corner is at fault, while points means the list
  // as a whole: too few, more than the eight Box2D takes, or no area. Switching to a polygon that
  // has no points is blamed on points, not on shape. Layers run from 0 to 15, so -1 and 16 lie
  // just outside.
  const BadCollider cases[] = {
      BAD_COLLIDER("size", SetSize, size, Vec2{0.002f, 1}),  // under Box2D's linear slop
      BAD_COLLIDER("size", SetSize, size, Vec2{1, 0.005f}),
      BAD_COLLIDER("size", SetSize, size, Vec2{0, 1}),
      BAD_COLLIDER("size", SetSize, size, Vec2{-1, 1}),
      BAD_COLLIDER("size", SetSize, size, Vec2{1e10f, 1}),
      BAD_COLLIDER("size", SetSize, size, Vec2{kNaN, 1}),
      BAD_COLLIDER("size", SetSize, size, Vec2{1, kInf}),
      BAD_COLLIDER("radius", SetRadius, radius, 0.002f),
      BAD_COLLIDER("radius", SetRadius, radius, -1.0f),
      BAD_COLLIDER("radius", SetRadius, radius, 1e38f),  // overflows a dynamic body's inertia
      BAD_COLLIDER("radius", SetRadius, radius, kNaN),
      BAD_COLLIDER("radius", SetRadius, radius, kInf),
      BAD_COLLIDER("offset", SetOffset, offset, Vec2{1e6f, 0}),
      BAD_COLLIDER("offset", SetOffset, offset, Vec2{0, kNaN}),
      BAD_COLLIDER("points", SetPoints, points, V{{0, 0}, {1, 0}}),
      BAD_COLLIDER("points", SetPoints, points,
                   V{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-2, 0}, {-2, -1}, {-1, -1}, {0, -2}}),
      BAD_COLLIDER("points", SetPoints, points, V{{0, 0}, {1, 0}, {2, 0}}),                 // collinear
      BAD_COLLIDER("points", SetPoints, points, V{{0, 0}, {1, 0}, {0.5f, 1e-5f}}),          // a sliver
      BAD_COLLIDER("points[2]", SetPoints, points, V{{0, 0}, {1, 0}, {1, 0.004f}, {0, 1}}),  // welded by Box2D
      BAD_COLLIDER("points[1]", SetPoints, points, V{{0, 0}, {0.005f, 0}, {0, 0.005f}}),     // a speck
      BAD_COLLIDER("points[1]", SetPoints, points, V{{0, 0}, {1e20f, 0}, {0, 1}}),
      BAD_COLLIDER("points[0]", SetPoints, points, V{{kNaN, 0}, {1, 0}, {0, 1}}),
      BAD_COLLIDER("points", SetShape, shape, ColliderShape::Polygon),  // a polygon without points
      BAD_COLLIDER("shape", SetShape, shape, static_cast<ColliderShape>(9)),
      BAD_COLLIDER("friction", SetFriction, friction, -1.0f),  // sqrt of a negative mix: NaN poses
      BAD_COLLIDER("friction", SetFriction, friction, -1e-6f),
      BAD_COLLIDER("friction", SetFriction, friction, kInf),
      BAD_COLLIDER("friction", SetFriction, friction, kNaN),
      BAD_COLLIDER("bounciness", SetBounciness, bounciness, -0.1f),
      BAD_COLLIDER("bounciness", SetBounciness, bounciness, 1.5f),
      BAD_COLLIDER("bounciness", SetBounciness, bounciness, 1e38f),
      BAD_COLLIDER("bounciness", SetBounciness, bounciness, kNaN),
      BAD_COLLIDER("density", SetDensity, density, -1.0f),
      BAD_COLLIDER("density", SetDensity, density, kInf),
      BAD_COLLIDER("density", SetDensity, density, 1e38f),
      BAD_COLLIDER("density", SetDensity, density, kNaN),
      BAD_COLLIDER("layer", SetLayer, layer, -1),
      BAD_COLLIDER("layer", SetLayer, layer, 16),
  };
  for (const BadCollider& bad : cases) {
    SCOPED_TRACE(bad.what);
    World w;
    w.e.physics().SetGravity({0, -10});
    w.Zone("Ground", {0, -1}, {10, 1}, false);
    auto& o = w.e.CreateObject("thing");
    // Mass 0 takes the mass from the density, so bad sizes and densities would go into the body's
    // mass and inertia and not be hidden by a configured mass.
    o.AddComponent<Body>().SetMass(0);
    auto& c = o.AddComponent<Collider>();
    // Refused, naming the field, and the collider goes on as it was.
    try {
      bad.set(c);
      // Reached only if the setter let the value through. The catch below takes
      // std::invalid_argument alone, so an exception of another type fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(bad.field) + ":"), std::string::npos) << e.what();
    }
    // An empty result from Check means no problem. A setter that stored the value before refusing
    // it would show up here, and the steps that follow show that the old shape still works.
    EXPECT_FALSE(c.Check());
    EXPECT_TRUE(c.inWorld());
    w.Steps(2);
    // Written past the setter (as scene data is), Check names it and Box2D never sees it.
    bad.write(c);
    const auto problem = c.Check();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->field, bad.field);
    EXPECT_FALSE(problem->message.empty());
    // The direct write changed the field alone, and the fixture is still the old one. Rebuild
    // makes the collider read its settings again, and it has to leave the world rather than pass
    // the bad value on.
    c.Rebuild();
    EXPECT_FALSE(c.inWorld());
    EXPECT_TRUE(Logged(w.e, "stays out of physics"));
    w.Steps(2);
  }
}

// Follows the collider test for a body's own settings. A mass of -1 is not in the table because a
// mass of zero or less is legal and means mass from density; 1e-4 is refused for being positive
// but too small.
TEST(BodyChecks, RefuseEverythingBox2DWouldAssertOn) {
  const BadBody cases[] = {
      BAD_BODY("type", SetType, type, static_cast<BodyType>(7)),
      BAD_BODY("mass", SetMass, mass, 1e38f),  // NaN poses on the first contact
      BAD_BODY("mass", SetMass, mass, 2e6f),
      BAD_BODY("mass", SetMass, mass, 1e-4f),
      BAD_BODY("mass", SetMass, mass, kInf),
      BAD_BODY("mass", SetMass, mass, kNaN),
      BAD_BODY("gravityScale", SetGravityScale, gravityScale, 1e38f),
      BAD_BODY("gravityScale", SetGravityScale, gravityScale, -101.0f),
      BAD_BODY("gravityScale", SetGravityScale, gravityScale, kInf),
      BAD_BODY("gravityScale", SetGravityScale, gravityScale, kNaN),
      BAD_BODY("linearDamping", SetLinearDamping, linearDamping, -1e-6f),  // Box2D asserts on any negative
      BAD_BODY("linearDamping", SetLinearDamping, linearDamping, 1e38f),
      BAD_BODY("linearDamping", SetLinearDamping, linearDamping, kInf),
      BAD_BODY("linearDamping", SetLinearDamping, linearDamping, kNaN),
      BAD_BODY("angularDamping", SetAngularDamping, angularDamping, -1.0f),
      BAD_BODY("angularDamping", SetAngularDamping, angularDamping, kNaN),
  };
  for (const BadBody& bad : cases) {
    SCOPED_TRACE(bad.what);
    World w;
    auto& o = w.e.CreateObject("thing");
    auto& b = o.AddComponent<Body>();
    try {
      bad.set(b);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(bad.field) + ":"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(b.Check());
    ASSERT_NE(b.b2(), nullptr);
    w.Steps(2);
    bad.write(b);
    const auto problem = b.Check();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->field, bad.field);
    // The old Box2D body still exists after the direct write, so it is taken down first. Attach
    // then checks the settings afresh and must leave b2() null, and the steps after it show that a
    // Body without one does no harm.
    b.Detach();
    b.Attach();  // what a scene load does with it
    EXPECT_EQ(b.b2(), nullptr);
    EXPECT_TRUE(Logged(w.e, "stays out of physics"));
    w.Steps(2);
  }
}

// The counterpart of the refusals: values right on the limits must be accepted and must also
// survive real steps. A limit set too wide would show up here as a Box2D assertion or as a
// position that is not finite.
TEST(PhysicsChecks, TheEdgesThatPassBuildAndStepInBox2D) {
  using V = std::vector<Vec2>;
  struct Edge {
    const char* what;
    std::function<void(Collider&)> collider;
    // Most edges concern the collider alone, so leaving this out means no change to the body.
    std::function<void(Body&)> body = [](Body&) {};
  };
  // Sizes are limited as full widths, so for circles the table uses half of these as the radius: a
  // circle with radius lo / 2 is lo wide.
  const float lo = Collider::kMinSize, hi = Collider::kMaxSize;
  const Edge edges[] = {
      {"smallest box", [=](Collider& c) { c.SetSize({lo, lo}); }},
      {"long thin box", [=](Collider& c) { c.SetSize({10, lo}); }},
      {"largest box", [=](Collider& c) { c.SetSize({hi, hi}); }},
      {"smallest capsule", [=](Collider& c) { c.SetShape(ColliderShape::Capsule); c.SetSize({lo, lo}); }},
      {"thin capsule", [=](Collider& c) { c.SetShape(ColliderShape::Capsule); c.SetSize({lo, 2}); }},
      {"largest capsule", [=](Collider& c) { c.SetShape(ColliderShape::Capsule); c.SetSize({hi, hi}); }},
      {"smallest circle", [=](Collider& c) { c.SetShape(ColliderShape::Circle); c.SetRadius(lo / 2); }},
      {"largest circle", [=](Collider& c) { c.SetShape(ColliderShape::Circle); c.SetRadius(hi / 2); }},
      // Box2D itself asserts on these two: its inertia about a far origin rounds to nothing.
      {"smallest circle furthest out",
       [=](Collider& c) {
         c.SetShape(ColliderShape::Circle);
         c.SetRadius(lo / 2);
         c.SetOffset({hi, -hi});
       }},
      {"smallest box furthest out", [=](Collider& c) { c.SetSize({lo, lo}); c.SetOffset({-hi, hi}); }},
      {"smallest triangle",
       [=](Collider& c) {
         c.SetPoints({{0, 0}, {lo * 1.1f, 0}, {0, lo * 1.1f}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"sliver",
       [](Collider& c) {
         c.SetPoints({{0, 0}, {1, 0}, {0.5f, 1.2e-4f}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"nearly collinear corner",
       [](Collider& c) {
         c.SetPoints({{0, 0}, {1, 0}, {2, 1e-6f}, {2, 2}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"eight points, any order",
       [](Collider& c) {
         // The corners are listed out of order on purpose: Box2D builds the hull itself, so
         // callers need not sort them. Eight is also the most it takes.
         c.SetPoints(V{{1, 0}, {-1, 0}, {0.7f, 0.7f}, {0, -1}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {0, 1}, {-0.7f, -0.7f}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"largest triangle",
       [=](Collider& c) {
         c.SetPoints({{-hi, -hi}, {hi, -hi}, {0, hi}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"no friction or bounce", [](Collider& c) { c.SetFriction(0); c.SetBounciness(0); c.SetDensity(0); }},
      {"most friction and bounce",
       [](Collider& c) {
         // Friction and density have named upper limits while bounciness ends at 1. Mass 0 on the
         // body makes the greatest density count, where a configured mass would hide it.
         c.SetFriction(Collider::kMaxFriction);
         c.SetBounciness(1);
         c.SetDensity(Collider::kMaxDensity);
       },
       [](Body& b) { b.SetMass(0); }},
      {"densest largest box", [=](Collider& c) { c.SetSize({hi, hi}); c.SetDensity(Collider::kMaxDensity); },
       [](Body& b) { b.SetMass(0); }},
      {"last layer, touching nothing", [](Collider& c) { c.SetLayer(15); c.SetCollidesWith(LayerMask{0}); }},
      {"lightest", [](Collider&) {}, [](Body& b) { b.SetMass(Body::kMinMass); }},
      {"heaviest", [](Collider&) {}, [](Body& b) { b.SetMass(Body::kMaxMass); }},
      {"negative mass: from density", [](Collider&) {}, [](Body& b) { b.SetMass(-1); }},
      {"strongest gravity", [](Collider&) {}, [](Body& b) { b.SetGravityScale(Body::kMaxGravityScale); }},
      {"strongest reversed gravity", [](Collider&) {}, [](Body& b) { b.SetGravityScale(-Body::kMaxGravityScale); }},
      {"most damping, bullet, fixed",
       [](Collider&) {},
       [](Body& b) {
         b.SetLinearDamping(Body::kMaxDamping);
         b.SetAngularDamping(Body::kMaxDamping);
         b.SetBullet(true);
         b.SetFixedRotation(true);
       }},
  };
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.what);
    World w;
    w.e.physics().SetGravity({0, -10});
    w.Zone("Ground", {0, -1}, {40, 1}, false);
    auto& o = w.e.CreateObject("thing");
    o.SetPosition({0.2f, 2});
    auto& b = o.AddComponent<Body>();
    b.SetAngularVelocity(90);
    auto& c = o.AddComponent<Collider>();
    // The body's settings go first, so when the collider arrives its mass is worked out under the
    // mode the edge asks for.
    edge.body(b);
    edge.collider(c);
    EXPECT_FALSE(c.Check());
    EXPECT_FALSE(b.Check());
    EXPECT_TRUE(c.inWorld());
    // Something to hit it, and the same shape standing still on its own.
    auto& ball = w.Ball({0, 4});
    // Thrown down from above so that contacts are solved with the edge shape and not just built;
    // the spin of 90 on the thing adds turning to it.
    ball.body()->SetVelocity({0, -20});
    auto& fixed = w.e.CreateObject("fixed");
    fixed.SetPosition({3, 0.5f});
    // The same change on an object without a Body, so each edge shape is tried on a static body as
    // well.
    edge.collider(fixed.AddComponent<Collider>());
    w.Steps(100);
    // A bad mass or inertia tends to show as NaN in the positions after a contact, which would not
    // fail by itself. The ball is checked too because a contact passes the trouble on to the other
    // body.
    EXPECT_TRUE(std::isfinite(o.position().x) && std::isfinite(o.position().y));
    EXPECT_TRUE(std::isfinite(ball.position().x) && std::isfinite(ball.position().y));
  }
}

// Scene data does not go through the setters, so loading has to run the same checks and give up
// the whole scene. The message must name the object and the path to the field, such as
// colliders[0].size, for someone to find it in the JSON.
TEST(PhysicsChecks, ASceneWithAShapeBox2DWouldRefuseFailsToLoad) {
  const struct {
    const char* collider;
    const char* field;
  } cases[] = {
      {R"({"shape": "box", "size": [0.002, 1]})", "colliders[0].size"},
      {R"({"shape": "circle", "radius": 1e38})", "colliders[0].radius"},
      {R"({"shape": "polygon", "points": [[0, 0], [1, 0], [2, 0]]})", "colliders[0].points"},
      {R"({"friction": -1})", "colliders[0].friction"},
  };
  for (const auto& c : cases) {
    SceneFixture f;
    // The collider's JSON is set into a scene with one object, so it is index 0 and the expected
    // path begins with colliders[0].
    f.dir.Write("scenes/Bad.json", std::string(R"({"objects": [{"name": "Thing", "body": {}, "colliders": [)") +
                                       c.collider + "]}]}");
    EXPECT_FALSE(f.engine->LoadSceneNow("Bad")) << c.collider;
    const std::string& last = f.engine->log().lines().back();
    EXPECT_NE(last.find("object \"Thing\""), std::string::npos) << last;
    EXPECT_NE(last.find(std::string("field \"") + c.field + "\""), std::string::npos) << last;
  }
}

// --- the edges of the world ---------------------------------------------------

TEST(Positions, TheWorldEndsAtTheLargestCoordinate) {
  // The limit itself is still inside, on both axes at once, and a thousandth more is outside. NaN
  // must be refused too, although it compares as neither above nor below any limit.
  const float m = Physics::kMaxCoordinate;
  const struct {
    Vec2 at;
    bool valid;
  } cases[] = {
      {{0, 0}, true},          {{m, -m}, true},       {{-m, m}, true},      {{m * 1.001f, 0}, false},
      {{0, -2 * m}, false},    {{kInf, 0}, false},    {{0, -kInf}, false},  {{kNaN, 0}, false},
      {{1e38f, 1e38f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Physics::IsValidPosition(c.at), c.valid) << c.at.x << ", " << c.at.y;
}

TEST(Positions, MovesOutOfTheWorldAreRefusedWhereTheyReachBox2D) {
  World w;
  auto& ball = w.Ball({1, 2});
  for (Vec3 bad : {Vec3(2e5f, 0), Vec3(0, -1.5e5f), Vec3(kNaN, 0), Vec3(0, kInf)}) {
    // The move is refused after it was asked of the object, so the object has to be set back to
    // where its body is. Were the two left apart, later steps would start from different places.
    EXPECT_THROW(ball.SetPosition(bad), std::invalid_argument);
    EXPECT_EQ(ball.position(), Vec3(1, 2, 0));  // back on its body
    EXPECT_NEAR(ball.body()->b2()->GetPosition().x, 1, 1e-6);
    EXPECT_NEAR(ball.body()->b2()->GetPosition().y, 2, 1e-6);
  }
  EXPECT_THROW(ball.SetRotation(kNaN), std::invalid_argument);
  EXPECT_FLOAT_EQ(ball.rotation(), 0);
  EXPECT_THROW(ball.body()->SetVelocity({kNaN, 0}), std::invalid_argument);
  EXPECT_THROW(ball.body()->SetAngularVelocity(kInf), std::invalid_argument);
  EXPECT_THROW(ball.body()->AddForce({0, kInf}), std::invalid_argument);
  // A query takes numbers straight from game code as well, so its centre and its radius are both
  // checked before Box2D sees them.
  EXPECT_THROW(w.e.physics().OverlapCircle({kNaN, 0}, 1, LayerMask{1}), std::invalid_argument);
  EXPECT_THROW(w.e.physics().OverlapCircle({0, 0}, kInf, LayerMask{1}), std::invalid_argument);
  w.Steps(2);
  // The very edge is still in.
  const float m = Physics::kMaxCoordinate;
  // Floats are coarse this far out, so the check below allows a whole unit. What matters is that
  // the position is taken and the world still steps.
  ball.SetPosition({m, -m});
  w.Steps(2);
  EXPECT_NEAR(ball.body()->b2()->GetPosition().x, m, 1);

  // A collider without a body keeps its static body where it was.
  auto& zone = w.Zone("Zone", {0, 0}, {2, 2});
  EXPECT_THROW(zone.SetPosition({1e6f, 0}), std::invalid_argument);
  // The ball is far away by now, so only the zone can answer a query at the origin. A hit means
  // its static body stayed put when the move was refused.
  EXPECT_NE(w.e.physics().OverlapCircle({0, 0}, 0.1f, LayerMask{1}), nullptr);

  // A body or collider attached out there stays out of physics.
  auto& far = w.e.CreateObject("far");
  far.SetPosition({0, 1e6f});
  // Moving an object that has no physics yet is not refused, so the check comes when the component
  // is attached. The component is still added, without a Box2D body or fixture behind it.
  EXPECT_EQ(far.AddComponent<Body>().b2(), nullptr);
  EXPECT_FALSE(far.AddComponent<Collider>().inWorld());
  EXPECT_TRUE(Logged(w.e, "outside the world"));
  w.Steps(2);
}

TEST(Positions, AShapeFarOutOnItsBodyBuildsOrStaysOutButNeverReachesAnAssertion) {
  World w;
  const float m = Physics::kMaxCoordinate;
  auto& holder = w.e.CreateObject("holder");
  // Holder and child stand in opposite corners of the world. The child's collider belongs to the
  // holder's body, so its shape is stored relative to that body, twice the limit away on each axis
  // although both positions are valid.
  holder.SetPosition({-m, -m});
  holder.AddComponent<Body>();
  // 2.8e5 units out float steps are 0.03: a 0.01 box would collapse to a point.
  auto& speck = w.e.CreateObject("speck", &holder);
  speck.SetPosition({m, m});
  auto& speckCol = speck.AddComponent<Collider>();
  // This size passes the ordinary limit, so the size check alone cannot catch it. It is the
  // distance from the body that makes it too small, and that has to be found when the shape is
  // built.
  speckCol.SetSize({Collider::kMinSize, Collider::kMinSize});
  EXPECT_FALSE(speckCol.inWorld());
  EXPECT_TRUE(Logged(w.e, "too small for its place"));
  auto& plate = w.e.CreateObject("plate", &holder);
  plate.SetPosition({m, m - 2});
  // A side of 1 spans about thirty float steps even here, so the corners stay apart and the shape
  // is accepted. Distance by itself is no reason to leave a collider out.
  plate.AddComponent<Collider>().SetSize({1, 1});
  EXPECT_TRUE(plate.GetComponent<Collider>()->inWorld());
  w.Steps(5);
}

}  // namespace
}  // namespace kick::test
