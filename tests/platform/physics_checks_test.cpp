// What Box2D would refuse or assert on, and the edges of the world.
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

// --- what Box2D would refuse -------------------------------------------------

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A setting the setter must refuse and, written past it, Check must name.
#define BAD_COLLIDER(field, Setter, member, ...)                            \
  BadCollider {                                                             \
    field, [](Collider& c) { c.Setter(__VA_ARGS__); },                      \
        [](Collider& c) { PhysicsPeer::member(c) = __VA_ARGS__; }, #Setter "(" #__VA_ARGS__ ")" \
  }
// The setter and the direct write get the same value, so both ways in are tested with one entry.
// The label is made from the source text: SetMass with kInf reads "SetMass(kInf)" in a failure.
#define BAD_BODY(field, Setter, member, ...)                                \
  BadBody {                                                                 \
    field, [](Body& b) { b.Setter(__VA_ARGS__); }, [](Body& b) { PhysicsPeer::member(b) = __VA_ARGS__; }, \
        #Setter "(" #__VA_ARGS__ ")"                                        \
  }

// The field is the name expected in the error, with an index where one point is to blame, such as
// points[2]. It can differ from the member written: choosing a polygon without points is reported
// under points.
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

// Searches the whole log, old lines included, so it cannot tell when a line was written. The tests
// make a new world for each case to keep an earlier case's line from matching.
bool Logged(Engine& e, const std::string& text) {
  for (const std::string& line : e.log().lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Each value is tried twice. The setter must throw and leave the collider as it was; then the same
// value is written straight into the member, where Check must find it and Rebuild must keep the
// collider out of the world. The second way matters because scene data does not pass through the
// setters.
TEST(ColliderChecks, RefuseEverythingBox2DWouldAssertOn) {
  using V = std::vector<Vec2>;
  // Several entries sit just past a limit: nine points where Box2D takes eight, layer 16 where the
  // last is 15, and corners 0.004 apart, which Box2D would merge. NaN has its own entries because
  // every ordered comparison with it is false, so a check written as "too small or too large"
  // would let it through.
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
    // With mass taken from density, the collider's size and density go into the body's mass and
    // inertia, where huge values overflow.
    o.AddComponent<Body>().SetMass(0);
    auto& c = o.AddComponent<Collider>();
    // Refused, naming the field, and the collider goes on as it was.
    try {
      bad.set(c);
      // Reached only if the setter did not throw.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      // The colon makes the match exact at the end: looking for "points:" does not accept a
      // message about "points[2]:".
      EXPECT_NE(std::string(e.what()).find(std::string(bad.field) + ":"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c.Check());
    EXPECT_TRUE(c.inWorld());
    // Stepping shows that the refused value left nothing behind in Box2D.
    w.Steps(2);
    // Written past the setter (as scene data is), Check names it and Box2D never sees it.
    bad.write(c);
    const auto problem = c.Check();
    // The problem is read below, so the test has to stop here when there is none.
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->field, bad.field);
    EXPECT_FALSE(problem->message.empty());
    // Writing the member leaves the existing fixture alone. Rebuild reads the settings again, and
    // must take the old fixture out rather than keep it with settings that no longer match.
    c.Rebuild();
    EXPECT_FALSE(c.inWorld());
    EXPECT_TRUE(Logged(w.e, "stays out of physics"));
    w.Steps(2);
  }
}

// As for colliders, first through the setter and then past it, but a body reads written values
// when it attaches, so it is detached and attached again instead of rebuilt.
TEST(BodyChecks, RefuseEverythingBox2DWouldAssertOn) {
  // No negative mass is listed, since zero and below mean mass from density. A positive mass has
  // limits on both sides: 1e-4 is too light and 2e6 too heavy. Gravity scale is limited by its
  // size in either direction, so -101 is refused.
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
    // Detached first so that Attach has to make a new body from the written values. It must log
    // and leave b2() null, not throw.
    b.Detach();
    b.Attach();  // what a scene load does with it
    EXPECT_EQ(b.b2(), nullptr);
    EXPECT_TRUE(Logged(w.e, "stays out of physics"));
    w.Steps(2);
  }
}

// The other side of the refusal tests: values at or near the limits must pass Check and also
// survive real steps and collisions. If a limit is loosened, its edge here moves along where it
// uses the class constant, and shows whether Box2D still copes.
TEST(PhysicsChecks, TheEdgesThatPassBuildAndStepInBox2D) {
  using V = std::vector<Vec2>;
  struct Edge {
    const char* what;
    std::function<void(Collider&)> collider;
    // Edges that concern only the collider leave the body at its defaults.
    std::function<void(Body&)> body = [](Body&) {};
  };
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
         // The radius is half the smallest size because the size limits apply to the diameter.
         c.SetRadius(lo / 2);
         c.SetOffset({hi, -hi});
       }},
      {"smallest box furthest out", [=](Collider& c) { c.SetSize({lo, lo}); c.SetOffset({-hi, hi}); }},
      {"smallest triangle",
       [=](Collider& c) {
         // The legs are a tenth longer than the smallest size, so the corners stay far enough
         // apart not to be merged.
         c.SetPoints({{0, 0}, {lo * 1.1f, 0}, {0, lo * 1.1f}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"sliver",
       [](Collider& c) {
         // On a base of 1, a height of 1.2e-4 passes while the 1e-5 in the refusal test does not,
         // so the limit for slivers lies between them.
         c.SetPoints({{0, 0}, {1, 0}, {0.5f, 1.2e-4f}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"nearly collinear corner",
       [](Collider& c) {
         // The corner (1, 0) is only about 5e-7 off the line between its neighbours, but the last
         // point gives the shape a real area, unlike three points all on one line.
         c.SetPoints({{0, 0}, {1, 0}, {2, 1e-6f}, {2, 2}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"eight points, any order",
       [](Collider& c) {
         // Box2D builds the convex hull itself, so the points need no winding order. Eight is the
         // most it takes.
         c.SetPoints(V{{1, 0}, {-1, 0}, {0.7f, 0.7f}, {0, -1}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {0, 1}, {-0.7f, -0.7f}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"largest triangle",
       [=](Collider& c) {
         // The limit holds for each coordinate, so this triangle is twice the largest size in
         // width and height.
         c.SetPoints({{-hi, -hi}, {hi, -hi}, {0, hi}});
         c.SetShape(ColliderShape::Polygon);
       }},
      {"no friction or bounce", [](Collider& c) { c.SetFriction(0); c.SetBounciness(0); c.SetDensity(0); }},
      {"most friction and bounce",
       [](Collider& c) {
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
         // Box2D divides the velocity by 1 + step x damping, so even strong damping slows a body
         // without turning it round.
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
    // The spin brings inertia into the run, so a bad value there would show in the poses.
    b.SetAngularVelocity(90);
    auto& c = o.AddComponent<Collider>();
    // The body is set up first, so its mass must still come out right when the collider changes
    // afterwards.
    edge.body(b);
    edge.collider(c);
    EXPECT_FALSE(c.Check());
    EXPECT_FALSE(b.Check());
    EXPECT_TRUE(c.inWorld());
    // Something to hit it, and the same shape standing still on its own.
    auto& ball = w.Ball({0, 4});
    ball.body()->SetVelocity({0, -20});
    auto& fixed = w.e.CreateObject("fixed");
    fixed.SetPosition({3, 0.5f});
    // Without a body the collider stands on a static one, so the same shape is also built where
    // mass plays no part.
    edge.collider(fixed.AddComponent<Collider>());
    w.Steps(100);
    // Only finite numbers are asked for, not places: the largest shapes start deep inside the
    // ground and are pushed out by amounts that do not matter here. An overflow in Box2D would
    // show up as NaN or infinity.
    EXPECT_TRUE(std::isfinite(o.position().x) && std::isfinite(o.position().y));
    EXPECT_TRUE(std::isfinite(ball.position().x) && std::isfinite(ball.position().y));
  }
}

// A bad shape in scene data fails the whole load, unlike a value written into a live collider,
// which only keeps that collider out. The 1e38 still fits in a float, so it is the range check
// that has to refuse it.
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
    f.dir.Write("scenes/Bad.json", std::string(R"({"objects": [{"name": "Thing", "body": {}, "colliders": [)") +
                                       c.collider + "]}]}");
    EXPECT_FALSE(f.engine->LoadSceneNow("Bad")) << c.collider;
    // The error must be the last line logged, so a message written after it on a failed load would
    // break this test.
    const std::string& last = f.engine->log().lines().back();
    EXPECT_NE(last.find("object \"Thing\""), std::string::npos) << last;
    // The field is given as a path from the object, such as "colliders[0].size", so an author can
    // find the right collider among several.
    EXPECT_NE(last.find(std::string("field \"") + c.field + "\""), std::string::npos) << last;
  }
}

// --- the edges of the world ---------------------------------------------------

TEST(Positions, TheWorldEndsAtTheLargestCoordinate) {
  const float m = Physics::kMaxCoordinate;
  const struct {
    Vec2 at;
    bool valid;
  } cases[] = {
      {{0, 0}, true},          {{m, -m}, true},       {{-m, m}, true},      {{m * 1.001f, 0}, false},
      {{0, -2 * m}, false},    {{kInf, 0}, false},    {{0, -kInf}, false},  {{kNaN, 0}, false},
      {{1e38f, 1e38f}, false},
  };
  // The limit is inclusive and counts for each coordinate alone: the corner (m, -m) is valid
  // though it is about 1.41 x m from the origin.
  for (const auto& c : cases) EXPECT_EQ(Physics::IsValidPosition(c.at), c.valid) << c.at.x << ", " << c.at.y;
}

TEST(Positions, MovesOutOfTheWorldAreRefusedWhereTheyReachBox2D) {
  World w;
  auto& ball = w.Ball({1, 2});
  // One value too far on each axis, then one that is not finite on each, so a check that skips an
  // axis is noticed.
  for (Vec3 bad : {Vec3(2e5f, 0), Vec3(0, -1.5e5f), Vec3(kNaN, 0), Vec3(0, kInf)}) {
    // The setter throws, yet the object must not keep the bad position: it goes back to its
    // body's, or the two would disagree from then on.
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
  EXPECT_THROW(w.e.physics().OverlapCircle({kNaN, 0}, 1, LayerMask{1}), std::invalid_argument);
  EXPECT_THROW(w.e.physics().OverlapCircle({0, 0}, kInf, LayerMask{1}), std::invalid_argument);
  w.Steps(2);
  // The very edge is still in.
  const float m = Physics::kMaxCoordinate;
  // Near the limit floats are coarse, so the check below allows a whole unit.
  ball.SetPosition({m, -m});
  w.Steps(2);
  EXPECT_NEAR(ball.body()->b2()->GetPosition().x, m, 1);

  // A collider without a body keeps its static body where it was.
  auto& zone = w.Zone("Zone", {0, 0}, {2, 2});
  // The ball is at the far corner by now, so only the zone can answer the query at the origin.
  EXPECT_THROW(zone.SetPosition({1e6f, 0}), std::invalid_argument);
  EXPECT_NE(w.e.physics().OverlapCircle({0, 0}, 0.1f, LayerMask{1}), nullptr);

  // A body or collider attached out there stays out of physics.
  auto& far = w.e.CreateObject("far");
  // No throw here: the object has no body or collider yet, so the position does not reach Box2D.
  // The check comes when one is added, which logs the problem instead of throwing.
  far.SetPosition({0, 1e6f});
  EXPECT_EQ(far.AddComponent<Body>().b2(), nullptr);
  EXPECT_FALSE(far.AddComponent<Collider>().inWorld());
  EXPECT_TRUE(Logged(w.e, "outside the world"));
  w.Steps(2);
}

// Holder and children are each inside the world, but the children are almost a whole world's
// diagonal from the body that carries them. Box2D keeps a shape's corners relative to its body, so
// that distance decides how finely they can be stored.
TEST(Positions, AShapeFarOutOnItsBodyBuildsOrStaysOutButNeverReachesAnAssertion) {
  World w;
  const float m = Physics::kMaxCoordinate;
  auto& holder = w.e.CreateObject("holder");
  holder.SetPosition({-m, -m});
  holder.AddComponent<Body>();
  // 2.8e5 units out float steps are 0.03: a 0.01 box would collapse to a point.
  auto& speck = w.e.CreateObject("speck", &holder);
  speck.SetPosition({m, m});
  auto& speckCol = speck.AddComponent<Collider>();
  // This size is allowed by itself, so the setter does not throw. The collider is left out because
  // of where it stands.
  speckCol.SetSize({Collider::kMinSize, Collider::kMinSize});
  EXPECT_FALSE(speckCol.inWorld());
  EXPECT_TRUE(Logged(w.e, "too small for its place"));
  auto& plate = w.e.CreateObject("plate", &holder);
  // Just as far out, but a side of 1 spans many float steps, so its corners stay apart and it can
  // be built.
  plate.SetPosition({m, m - 2});
  plate.AddComponent<Collider>().SetSize({1, 1});
  EXPECT_TRUE(plate.GetComponent<Collider>()->inWorld());
  w.Steps(5);
}


}  // namespace
}  // namespace kick::test
