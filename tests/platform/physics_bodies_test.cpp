// Forces, bodies and settings changed after attaching: how Box2D sees them.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/physics.h"
#include "tests/platform/physics_world.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

// A step changes velocity by force / mass x step, so on a mass of 2 the summed force (10, -4)
// gives 5 x kStep on x and -2 x kStep on y. The y value holds because this world has no gravity
// unless a test sets it.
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
  // A force still held would bring x to 10 x kStep here, twice what is expected.
  w.Steps(1);  // cleared after the step: the velocity stays
  EXPECT_NEAR(body->velocity().x, 10 * kStep / 2, 1e-5);
}

// The child has a collider but no body, so its shape joins the ball's body. Box2D works the mass
// out again from the densities when fixtures change, so the configured 0.5 has to be put back
// after each such change.
TEST(Bodies, KeepTheirMassWhenCollidersChange) {
  World w;
  auto& ball = w.Ball({0, 0});
  ball.body()->SetMass(0.5f);
  auto& reach = w.e.CreateObject("reach", &ball);
  auto& c = reach.AddComponent<Collider>();
  c.SetSize({3, 3});
  EXPECT_FLOAT_EQ(ball.body()->actualMass(), 0.5f);
  c.SetTrigger(true);
  EXPECT_FLOAT_EQ(ball.body()->actualMass(), 0.5f);
}

TEST(Bodies, MoveAtMostTwoUnitsPerStep) {
  World w;
  auto& ball = w.Ball({0, 0});
  // Box2D shortens a longer move by scaling the velocity down, so a very fast body falls behind
  // its set speed.
  ball.body()->SetVelocity({500, 0});
  w.Steps(1);
  EXPECT_NEAR(ball.position().x, 2.0f, 1e-4);  // Box2D's b2_maxTranslation
}

// Position goes both ways: a step copies the body's pose to the object, while setting the object's
// position moves the body at once, with no step between. Rotation set on the body shows on the
// object just as early.
TEST(Bodies, TheObjectFollowsTheBodyAndTeleportsIt) {
  World w;
  w.e.physics().SetGravity({0, -10});
  auto& ball = w.Ball({0, 0});
  w.Steps(10);
  EXPECT_LT(ball.position().y, -0.1f);
  ball.SetPosition({1, 2});
  EXPECT_NEAR(ball.body()->b2()->GetPosition().x, 1, 1e-6);
  ball.body()->SetRotation(0);
  EXPECT_FLOAT_EQ(ball.rotation(), 0);
}

// --- settings changed after attaching ----------------------------------------

TEST(ColliderSettings, AGroundThatGrowsUnderABallCatchesIt) {
  // The ground's top is at y = 0. At width 1 it ends at x = 0.5 and the ball at x = 3 would fall
  // past; at width 10 it reaches x = 5 and the ball comes to rest one radius above the top.
  World w;
  w.e.physics().SetGravity({0, -10});
  auto& ground = w.Zone("Ground", {0, -0.5f}, {1, 1}, false);
  auto& ball = w.Ball({3, 1});  // beside the 1x1 ground
  ground.GetComponent<Collider>()->SetSize({10, 1});
  w.Steps(100);
  EXPECT_NEAR(ball.position().y, 0.3f, 0.02f);  // resting on it, radius 0.3
  EXPECT_NEAR(ball.position().x, 3, 0.01f);
  // And one that stops touching the ball's layer lets it through.
  ground.GetComponent<Collider>()->SetCollidesWith(LayerMask{1u << 5});
  // The ball already rests on the ground and may be asleep, so the new mask must also end the
  // existing contact and let the ball move.
  w.Steps(20);
  EXPECT_LT(ball.position().y, -0.5f);
}

// The misses are picked to tell the shapes apart. (1.6, 1.6) is 2.26 from the centre, outside a
// circle of radius 2 but inside its bounding box. (0.48, 1.95) is 0.66 from the capsule's cap
// centre (0, 1.5), outside its radius of 0.5, though a 1x4 box would hold it. The polygon and
// offset misses lie in the old box, so a shape left behind would be found.
TEST(ColliderSettings, OverlapQueriesSeeTheNewShape) {
  static constexpr LayerMask kAll{0xFFFFu};
  struct Case {
    const char* what;
    std::function<void(Collider&)> change;
    Vec2 hit, miss;
    // The layer case asks twice at the same point, so there the mask alone decides the answer.
    LayerMask hitMask = kAll, missMask = kAll;
  };
  // Every change starts from a 1x1 box at the origin on layer 0.
  const Case cases[] = {
      {"grown box", [](Collider& c) { c.SetSize({6, 1}); }, {2.5f, 0}, {0, 1}},
      {"circle", [](Collider& c) { c.SetShape(ColliderShape::Circle); c.SetRadius(2); }, {1.2f, 1.2f}, {1.6f, 1.6f}},
      {"offset", [](Collider& c) { c.SetOffset({5, 0}); }, {5, 0}, {0, 0}},
      {"polygon",
       [](Collider& c) {
         // Points go in before the shape: a polygon without points is refused.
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
    c.change(*zone.GetComponent<Collider>());
    EXPECT_NE(w.e.physics().OverlapCircle(c.hit, 0.05f, c.hitMask), nullptr) << c.what;
    EXPECT_EQ(w.e.physics().OverlapCircle(c.miss, 0.05f, c.missMask), nullptr) << c.what;
  }
}

// Box2D stores the mixed friction in a contact when it is made, so a new value on the fixture
// alone would not slow a block already sliding. Making the fixture again would refresh it, but
// would also end the overlap with the zone and send a second enter, which the counts at the end
// rule out.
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
  EXPECT_LT(block.body()->velocity().x, 2.5f);
  auto* zoneCol = zone.GetComponent<Collider>();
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
  // A sleeping body is not moved by gravity and Box2D does not wake it for a new scale, so the
  // setter has to.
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
  // Box2D recomputes the mass from the fixtures here too, so the configured 3 must be written
  // again.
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

// A mass of 0 asks for mass from density, as for the first circle: pi x 0.25 x 2 = 1.57. The last
// body shows why the centre is compared: a circle of 0.28 at (2, 0) and a box of 4 at (-1, 1)
// balance near (-0.80, 0.93).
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
    // The world owns this body. It overlaps the other one, which does not matter because no step
    // runs.
    b2Body* ref = w.e.physics().world().CreateBody(&def);
    for (const Part& p : bodies[i]) {
      auto& c = o.AddComponent<Collider>();
      if (!p.points.empty()) c.SetPoints(p.points);
      c.SetShape(p.shape);
      c.SetSize(p.size);
      c.SetRadius(p.radius);
      c.SetOffset(p.offset);
      c.SetDensity(p.density);
      ASSERT_TRUE(c.inWorld());
      // CreateFixture clones the shape, so both bodies have the same geometry without sharing it.
      ref->CreateFixture(c.fixture()->GetShape(), p.density);
    }
    b2Body* b = o.body()->b2();
    EXPECT_NEAR(b->GetMass(), ref->GetMass(), 1e-4f * ref->GetMass()) << i;
    EXPECT_NEAR(b->GetLocalCenter().x, ref->GetLocalCenter().x, 1e-5f) << i;
    EXPECT_NEAR(b->GetLocalCenter().y, ref->GetLocalCenter().y, 1e-5f) << i;
    EXPECT_NEAR(b->GetInertia(), ref->GetInertia(), 1e-4f * ref->GetInertia()) << i;
    // A configured mass scales all of it.
    o.body()->SetMass(2 * ref->GetMass());
    EXPECT_NEAR(b->GetInertia(), 2 * ref->GetInertia(), 2e-4f * ref->GetInertia()) << i;
  }
}

}  // namespace
}  // namespace kick::test
