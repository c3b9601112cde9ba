/*
 * Builds a scene whose objects move only when a test places them, so overlaps follow from
 * positions and sizes alone. A test adds objects through World, changes them, then advances whole
 * frames and looks at what its components recorded. The peer struct hands out references to stored
 * settings for tests that need values no setter has seen.
 */
#pragma once
// The physics tests' world: no gravity, trigger zones and a ball, fixed steps.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "tests/support/test_engine.h"

namespace kick::test {

// Writes settings past the setters, the way scene data reaches them.
struct PhysicsPeer {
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

inline constexpr float kStep = Time::kFixedStep;

struct World {
  SceneFixture f;
  // Refers into f, so f must stay declared above it: members are initialised in declaration order.
  Engine& e = *f.engine;
  World() { e.physics().SetGravity({0, 0}); }

  // The position is the centre and the size the full extent: {10, 2} at {0, -1} has its top at y =
  // 0.
  GameObject& Zone(const std::string& name, Vec2 at, Vec2 size, bool trigger = true) {
    auto& o = e.CreateObject(name);
    o.SetTag(name);
    o.SetPosition(at);
    auto& c = o.AddComponent<Collider>();
    c.SetSize(size);
    c.SetTrigger(trigger);
    return o;
  }
  // With radius 0.3, a ball at {0, 3} reaches down to 2.7, clear of a 2 by 2 zone at the origin.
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
  void Steps(int n) {
    for (int i = 0; i < n; ++i) e.Frame(kStep);
  }
};

}  // namespace kick::test
