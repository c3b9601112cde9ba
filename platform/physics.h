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
///  - Masses are computed here, never by Box2D: its fixtures carry no density.
///    Box2D sums inertia about the body's origin in single precision and asserts
///    when taking the centre's share back out leaves nothing (a small shape far
///    from its body's origin). The body sums its colliders' shapes in double
///    precision and re-applies its configured mass after every fixture change.
///    Triggers carry no density, so they never move a body's centre of mass.
///  - Every setting is checked before Box2D sees it (`Check()`, the setters, the
///    position checks): Box2D asserts on degenerate shapes, negative damping and
///    non-finite values, and turns overflowing ones into NaN poses.
///  - Sensor contacts only exist where at least one body is dynamic; trigger zones
///    are meant for dynamic bodies (the ball, the characters) to enter.
///  - Box2D moves a body at most 2 units per step (100 units/s at 0.02 s).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
namespace test {
struct PhysicsPeer;
}

enum class BodyType { Static, Kinematic, Dynamic };

/// A setting that Box2D would refuse, named as in scene data ("size", "points[2]",
/// "mass", ...).
struct PhysicsProblem {
  std::string field;
  std::string message;
};

/// A rigid body; the object's transform follows it after every step.
/// Settings apply at once, also while attached; a setter refuses (throws
/// std::invalid_argument, keeping the old value) whatever `Check` would report.
class Body : public Component {
 public:
  KICK_COMPONENT(Body);
  void VisitFields(FieldVisitor& v) override;
  std::optional<FieldProblem> CheckFields() const override;
  /// A positive mass runs from a gram to a thousand tonnes (the players are 50,
  /// the ball 1). Box2D fails only at infinity and turns 1e38 into NaN poses,
  /// but nothing outside this range is a football game's.
  static constexpr float kMinMass = 1e-3f;
  static constexpr float kMaxMass = 1e6f;
  /// Either way round: the players fall at 4.
  static constexpr float kMaxGravityScale = 100;
  /// Per second; 1000 already stops a body within a step or two.
  static constexpr float kMaxDamping = 1000;

  ~Body() override;

  BodyType type() const { return type_; }
  void SetType(BodyType type);
  /// Kilograms; 0 or less keeps the mass its colliders' densities give.
  float mass() const { return mass_; }
  void SetMass(float kilograms);
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  bool fixedRotation() const { return fixedRotation_; }
  void SetFixedRotation(bool on);
  float linearDamping() const { return linearDamping_; }
  void SetLinearDamping(float perSecond);
  float angularDamping() const { return angularDamping_; }
  void SetAngularDamping(float perSecond);
  /// Continuous collision for fast bodies (the ball).
  bool bullet() const { return bullet_; }
  void SetBullet(bool on);

  /// The first setting Box2D would refuse, or nothing.
  std::optional<PhysicsProblem> Check() const;

  /// Scene units per second. Velocities and forces must be finite.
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

  /// A body whose settings or position Box2D would refuse stays out of the
  /// world (logged) instead of reaching an assertion.
  void Attach() override;
  void Detach() override;
  void OnActivityChanged() override;

  b2Body* b2() const { return body_; }
  /// Puts the body where its object is (after the object was moved in code).
  /// A position outside the world (see Physics::IsValidPosition) or a
  /// non-finite rotation is refused: the object goes back to its body and
  /// std::invalid_argument is thrown.
  void Teleport();
  /// Gives the b2Body the mass, centre and inertia of its solid colliders,
  /// scaled to the configured mass.
  void ApplyMass();

 private:
  friend struct test::PhysicsPeer;  // writes settings past the setters, as scene data can
  /// Pushes the settings to the b2Body (after the current step when locked).
  void Sync();
  [[noreturn]] void Refuse(const PhysicsProblem& p) const;
  BodyType type_ = BodyType::Dynamic;
  float mass_ = 1;
  float gravityScale_ = 1;
  bool fixedRotation_ = false;
  float linearDamping_ = 0;
  float angularDamping_ = 0;
  bool bullet_ = false;
  b2Body* body_ = nullptr;
};

enum class ColliderShape { Box, Circle, Polygon, Capsule };

/// A shape on an object, moved by the object's own body, the nearest ancestor's,
/// or (with none) a static body of its own.
/// Settings apply at once: a change rebuilds the fixture (or, for friction,
/// bounciness and density, updates it). A setter refuses (throws
/// std::invalid_argument, keeping the old value) whatever `Check` would report.
/// Every field must be valid whatever the shape, so a later shape change never
/// meets a bad leftover; a polygon needs its points set before its shape.
class Collider : public Component {
 public:
  KICK_COMPONENT(Collider);
  void VisitFields(FieldVisitor& v) override;
  std::optional<FieldProblem> CheckFields() const override;
  /// The smallest side, diameter or distance between polygon points: Box2D's
  /// polygon skin (twice its 0.005 linear slop). Box2D welds polygon points
  /// closer than 0.0025 and asserts when fewer than three remain, so a box of
  /// side 0.002 aborts the program.
  static constexpr float kMinSize = 0.01f;
  /// Box2D asserts when a polygon's area is under 1.2e-7; a triangle of two
  /// smallest sides keeps a wide margin.
  static constexpr float kMinPolygonArea = kMinSize * kMinSize * 0.5f;
  /// The largest side, diameter, offset or point coordinate: 100 screens. Box2D
  /// computes a dynamic body's inertia in single precision and overflows (or
  /// asserts in its time-of-impact solver) long before float's own limit.
  static constexpr float kMaxSize = 1000;
  /// Box2D mixes friction as sqrt(a x b): negative values give NaN poses.
  static constexpr float kMaxFriction = 100;
  /// Kilograms per square unit.
  static constexpr float kMaxDensity = 1e4f;
  static constexpr int kMaxPolygonPoints = 8;

  ~Collider() override;

  ColliderShape shape() const { return shape_; }
  void SetShape(ColliderShape shape);
  /// Box and capsule: full width and height, units of the scene.
  Vec2 size() const { return size_; }
  void SetSize(Vec2 size);
  /// Circle only.
  float radius() const { return radius_; }
  void SetRadius(float radius);
  /// Where the shape sits relative to its object.
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 offset);
  /// Polygon: 3 to 8 points, relative to the object; Box2D takes their convex
  /// hull. Empty for other shapes.
  const std::vector<Vec2>& points() const { return points_; }
  void SetPoints(std::vector<Vec2> points);
  float friction() const { return friction_; }
  void SetFriction(float friction);
  /// 0 (no bounce) to 1 (keeps all its speed).
  float bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);
  /// Gives the body its mass when the body's own mass is 0.
  float density() const { return density_; }
  void SetDensity(float density);
  /// 0..15 (Box2D filters have 16 category bits); the overlap test's layer mask
  /// is tested against this.
  int layer() const { return layer_; }
  void SetLayer(int layer);
  /// The layers this collider touches; bits above 15 mean nothing.
  LayerMask collidesWith() const { return collidesWith_; }
  void SetCollidesWith(LayerMask layers);

  /// The first setting Box2D would refuse, or nothing.
  std::optional<PhysicsProblem> Check() const;

  bool isTrigger() const { return trigger_; }
  /// Trigger zones report overlaps; solid colliders block. Safe at any time.
  void SetTrigger(bool on);
  /// True while it takes part in physics (on, object active, not being removed).
  bool inWorld() const { return fixture_ != nullptr; }

  void Attach() override;
  void Detach() override;
  void OnActivityChanged() override;
  /// The collider's object moved in code. A place outside the world is refused
  /// before anything moves: std::invalid_argument.
  void PoseChanged();
  /// Rebuilds the fixture from the current settings. Settings that fail `Check`
  /// (or a shape too small to survive its place on a far body) build nothing
  /// and are logged.
  void Rebuild();
  b2Fixture* fixture() const { return fixture_; }

 private:
  friend class Physics;
  friend class Body;
  friend struct test::PhysicsPeer;  // writes settings past the setters, as scene data can
  bool ShouldExist() const;
  bool Attached() const { return ownBody_ != nullptr || attachedTo_ != nullptr; }
  /// Throws std::invalid_argument when the object sits outside the world.
  void CheckPlacement() const;
  void ApplyMaterial();
  void DestroyFixture(bool reportExit);
  [[noreturn]] void Refuse(const PhysicsProblem& p) const;
  ColliderShape shape_ = ColliderShape::Box;
  Vec2 size_{1, 1};
  float radius_ = 0.5f;
  Vec2 offset_{0, 0};
  std::vector<Vec2> points_;
  float friction_ = 0.4f;
  float bounciness_ = 0;
  float density_ = 1;
  int layer_ = 0;
  LayerMask collidesWith_{0xFFFFFFFFu};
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

  /// The largest |x| or |y| a body or collider may take. Box2D runs on to
  /// float's limit (it asserts only on infinities and NaN, and turns 3e38 into
  /// NaN poses), so this is a sanity bound: ten thousand screens (the screen is
  /// 10 units high), and about where float spacing (0.008 at 1e5) outgrows
  /// Box2D's 0.005 contact tolerance, past which contacts stop resolving
  /// sensibly. A body at Box2D's speed limit needs over 15 minutes to get there.
  static constexpr float kMaxCoordinate = 1e5f;
  /// Finite and within kMaxCoordinate on both axes.
  static bool IsValidPosition(Vec2 p);

  b2World& world() { return *world_; }
  /// Units per second squared on each axis; a hundred times the Earth's is far
  /// beyond any scene, and a huge value turns every pose into NaN.
  static constexpr float kMaxGravity = 1000;
  /// Refuses (std::invalid_argument) a value that is not finite or beyond kMaxGravity.
  void SetGravity(Vec2 g);
  Vec2 gravity() const;

  /// One Box2D step, then every moving body's object takes the body's pose.
  void Step(float seconds);
  /// Delivers the trigger enters and exits collected since the last delivery.
  void DeliverTriggers();
  /// Drops undelivered events (a scene load).
  void ClearEvents();

  /// The first collider on a layer of `mask` that overlaps the circle, or nullptr.
  /// Triggers count too. The centre must be finite and the radius
  /// 0..kMaxCoordinate (else std::invalid_argument).
  Collider* OverlapCircle(Vec2 center, float radius, LayerMask mask) const;

  /// Runs `fn` now, or after the current step when Box2D is locked. Only a
  /// change that has to wait is wrapped in a std::function (which allocates for
  /// most captures), so changes made between steps cost nothing extra.
  template <class F>
  void Run(F&& fn) {
    if (locked())
      deferred_.emplace_back(std::forward<F>(fn));
    else
      fn();
  }
  /// The object moved in code: its body teleports, its colliders follow. A place
  /// outside the world is refused before anything moves (std::invalid_argument).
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
  bool locked() const;
  void OnBegin(b2Fixture* a, b2Fixture* b);
  void OnEnd(b2Fixture* a, b2Fixture* b);
  void Deliver(Collider& self, Collider& other, bool enter);

  Engine& engine_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  /// Trigger overlaps under way, sorted. A handful at a time, so a flat vector
  /// that keeps its storage beats a tree that allocates a node per overlap.
  std::vector<std::pair<b2Fixture*, b2Fixture*>> overlaps_;
  // Each list is swapped with its spare while it is worked off (a hook may add
  // to it meanwhile), so both keep their storage and a step allocates nothing.
  std::vector<Event> events_, delivering_;
  std::vector<std::function<void()>> deferred_, running_;
  bool inDelivery_ = false;
};

}  // namespace kick
