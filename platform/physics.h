#pragma once
/// 2D physics on Box2D 2.4: bodies, colliders (solid or trigger), trigger hooks
/// and overlap queries.
///
/// Rules this layer keeps so that Box2D's own assertions never fire:
///  - Nothing the game does reaches Box2D inside a step: trigger overlaps are
///    collected by the contact listener and delivered after the step, and any
///    change asked for while the world is locked is queued until it is unlocked.
///  - Switching a collider between trigger and solid, or off and on, rebuilds its
///    fixture. Destroying a fixture ends its contacts at once (so a trigger exit
///    is reported); a new fixture wakes every body it overlaps, because Box2D
///    neither reports a sensor flip while touching nor begins contacts with
///    sleeping bodies.
///  - Masses are set, not derived from density: Box2D recomputes mass whenever a
///    fixture changes, so the body re-applies its configured mass afterwards.
///    Triggers carry no density, so they never move a body's centre of mass.
///  - Sensor contacts only exist where at least one body is dynamic; trigger zones
///    are meant for dynamic bodies (the ball, the characters) to enter.
///  - Box2D moves a body at most 2 units per step (100 units/s at 0.02 s).
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/math.h"

class b2World;
class b2Body;
class b2Fixture;

namespace kick {

class Engine;
class GameObject;
class Collider;

enum class BodyType { Static, Kinematic, Dynamic };

/// A rigid body; the object's transform follows it after every step.
class Body : public Component {
 public:
  KICK_COMPONENT(Body);
  void VisitFields(FieldVisitor& v) override;
  ~Body() override;

  BodyType type = BodyType::Dynamic;
  /// Kilograms; 0 or less keeps Box2D's density-based mass.
  float mass = 1;
  float gravityScale = 1;
  bool fixedRotation = false;
  float linearDamping = 0;
  float angularDamping = 0;
  /// Continuous collision for fast bodies (the ball).
  bool bullet = false;

  /// Scene units per second.
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  /// Degrees per second, counter-clockwise.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  /// A continuous force for the next step: velocity changes by force x step / mass.
  void AddForce(Vec2 force);
  /// Rotation of the body (degrees); same as rotating its object.
  void SetRotation(float degrees);
  float actualMass() const;

  void Attach() override;
  void Detach() override;
  void OnActivityChanged() override;

  b2Body* b2() const { return body_; }
  /// Puts the body where its object is (after the object was moved in code).
  void Teleport();
  void ApplyMass();

 private:
  b2Body* body_ = nullptr;
};

enum class ColliderShape { Box, Circle, Polygon, Capsule };

/// A shape on an object, moved by the object's own body, the nearest ancestor's,
/// or (with none) a static body of its own.
class Collider : public Component {
 public:
  KICK_COMPONENT(Collider);
  void VisitFields(FieldVisitor& v) override;
  std::optional<FieldProblem> CheckFields() const override;
  ~Collider() override;

  ColliderShape shape = ColliderShape::Box;
  /// Box and capsule: full width and height. Circle: radius. Units of the scene.
  Vec2 size{1, 1};
  float radius = 0.5f;
  Vec2 offset{0, 0};
  /// Polygon: up to 8 points, counter-clockwise, relative to the object.
  std::vector<Vec2> points;
  float friction = 0.4f;
  float bounciness = 0;
  float density = 1;
  /// 0..15 (Box2D filters have 16 category bits); the overlap test's layer mask
  /// is tested against this.
  int layer = 0;
  /// The layers this collider touches.
  std::uint32_t collidesWith = 0xFFFFFFFFu;

  bool isTrigger() const { return trigger_; }
  /// Trigger zones report overlaps; solid colliders block. Safe at any time.
  void SetTrigger(bool on);
  /// True while it takes part in physics (on, object active, not being removed).
  bool inWorld() const { return fixture_ != nullptr; }

  void Attach() override;
  void Detach() override;
  void OnActivityChanged() override;
  /// The collider's object moved in code.
  void PoseChanged();
  /// Rebuilds the fixture from the current settings.
  void Rebuild();
  b2Fixture* fixture() const { return fixture_; }

  /// Set by the loader before Attach.
  void InitTrigger(bool on) { trigger_ = on; }

 private:
  friend class Physics;
  bool ShouldExist() const;
  void DestroyFixture(bool reportExit);
  bool trigger_ = false;
  b2Fixture* fixture_ = nullptr;
  b2Body* ownBody_ = nullptr;  // static body when no ancestor has one
  Body* attachedTo_ = nullptr;
};

class Physics {
 public:
  explicit Physics(Engine& engine);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  b2World& world() { return *world_; }
  void SetGravity(Vec2 g);
  Vec2 gravity() const;

  /// One Box2D step, then every moving body's object takes the body's pose.
  void Step(float seconds);
  /// Delivers the trigger enters and exits collected since the last delivery.
  void DeliverTriggers();
  /// Drops undelivered events (a scene load).
  void ClearEvents();

  /// The first collider on a layer of `mask` that overlaps the circle, or nullptr.
  /// Triggers count too.
  Collider* OverlapCircle(Vec2 center, float radius, LayerMask mask) const;

  /// Runs `fn` now, or after the current step when Box2D is locked.
  void Run(std::function<void()> fn);
  void TransformChanged(GameObject& obj);
  /// Wakes every body whose fixtures overlap this fixture's bounds.
  void WakeOverlapping(b2Fixture* f);

  struct Event {
    bool enter;
    std::weak_ptr<Component> a, b;
  };
  const std::vector<Event>& pendingEvents() const { return events_; }

 private:
  friend class Collider;
  class Listener;
  void OnBegin(b2Fixture* a, b2Fixture* b);
  void OnEnd(b2Fixture* a, b2Fixture* b);
  void Deliver(Collider& self, Collider& other, bool enter);

  Engine& engine_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::set<std::pair<b2Fixture*, b2Fixture*>> overlaps_;
  std::vector<Event> events_;
  std::vector<std::function<void()>> deferred_;
};

}  // namespace kick
