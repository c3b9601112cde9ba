// A collider: its settings and the fixture it rebuilds whenever they, its
// place or its activity change.
#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics_internal.h"

namespace kick {

using namespace physics_internal;

// --- Collider ---------------------------------------------------------------

Collider::~Collider() { Detach(); }

std::optional<PhysicsProblem> Collider::Check() const {
  if (auto p = CheckShape(shape_)) return p;
  if (auto p = CheckSize(size_)) return p;
  if (auto p = CheckRadius(radius_)) return p;
  if (auto p = CheckOffset(offset_)) return p;
  if (auto p = CheckPoints(points_, shape_)) return p;
  if (auto p = Range("friction", friction_, 0, kMaxFriction)) return p;
  if (auto p = Range("bounciness", bounciness_, 0, 1)) return p;
  if (auto p = Range("density", density_, 0, kMaxDensity)) return p;
  if (auto p = CheckLayer(layer_)) return p;
  return std::nullopt;
}

void Collider::Refuse(const PhysicsProblem& p) const {
  kick::Refuse("Collider", hasObject() ? &gameObject() : nullptr, p);
}

void Collider::SetShape(ColliderShape shape) {
  if (auto p = CheckShape(shape)) Refuse(*p);
  if (auto p = CheckPoints(points_, shape)) Refuse(*p);  // a polygon needs its points first
  shape_ = shape;
  if (Attached()) Rebuild();
}

void Collider::SetSize(Vec2 size) {
  if (auto p = CheckSize(size)) Refuse(*p);
  size_ = size;
  if (Attached()) Rebuild();
}

void Collider::SetRadius(float radius) {
  if (auto p = CheckRadius(radius)) Refuse(*p);
  radius_ = radius;
  if (Attached()) Rebuild();
}

void Collider::SetOffset(Vec2 offset) {
  if (auto p = CheckOffset(offset)) Refuse(*p);
  offset_ = offset;
  if (Attached()) Rebuild();
}

void Collider::SetPoints(std::vector<Vec2> points) {
  if (auto p = CheckPoints(points, shape_)) Refuse(*p);
  points_ = std::move(points);
  if (Attached()) Rebuild();
}

void Collider::SetFriction(float friction) {
  if (auto p = Range("friction", friction, 0, kMaxFriction)) Refuse(*p);
  friction_ = friction;
  ApplyMaterial();
}

void Collider::SetBounciness(float bounciness) {
  if (auto p = Range("bounciness", bounciness, 0, 1)) Refuse(*p);
  bounciness_ = bounciness;
  ApplyMaterial();
}

void Collider::SetDensity(float density) {
  if (auto p = Range("density", density, 0, kMaxDensity)) Refuse(*p);
  density_ = density;
  ApplyMaterial();
}

void Collider::SetLayer(int layer) {
  if (auto p = CheckLayer(layer)) Refuse(*p);
  layer_ = layer;
  if (Attached()) Rebuild();
}

void Collider::SetCollidesWith(LayerMask layers) {
  collidesWith_ = layers;
  if (Attached()) Rebuild();
}

void Collider::ApplyMaterial() {
  // Friction, bounciness and density change in place: a rebuild would end and
  // begin every trigger overlap of this collider.
  if (!Attached()) return;
  auto weak = weak_from_this();
  engine().physics().Run([weak] {
    auto self = std::static_pointer_cast<Collider>(weak.lock());
    if (!self) return;
    if (b2Fixture* f = self->fixture_) {
      f->SetFriction(self->friction_);
      f->SetRestitution(self->bounciness_);
      // Contacts keep the mix they were made with.
      for (b2ContactEdge* e = f->GetBody()->GetContactList(); e; e = e->next) {
        if (e->contact->GetFixtureA() != f && e->contact->GetFixtureB() != f) continue;
        e->contact->ResetFriction();
        e->contact->ResetRestitution();
      }
    }
    if (self->attachedTo_) self->attachedTo_->ApplyMass();
  });
}

void Collider::Attach() {
  if (fixture_ || ownBody_ || attachedTo_) return;
  const Vec3 p = gameObject().position();
  if (!ValidPose(p, gameObject().rotation())) {
    LogLine(Describe("Collider", &gameObject()) + " stays out of physics: " + OutsideWorld(p, gameObject().rotation()));
    return;
  }
  attachedTo_ = gameObject().AttachedBody();
  if (!attachedTo_ || !attachedTo_->b2()) {
    attachedTo_ = nullptr;
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = b2Vec2(p.x, p.y);
    def.angle = gameObject().rotation() / kDegPerRad;
    ownBody_ = engine().physics().world().CreateBody(&def);
  }
  Rebuild();
}

void Collider::Detach() {
  if (fixture_) DestroyFixture(false);
  if (ownBody_) {
    ownBody_->GetWorld()->DestroyBody(ownBody_);
    ownBody_ = nullptr;
  }
  attachedTo_ = nullptr;
}

bool Collider::ShouldExist() const {
  const b2Body* b = attachedTo_ ? attachedTo_->b2() : ownBody_;
  return b && enabled() && gameObject().activeInHierarchy() && !gameObject().pendingRemoval();
}

void Collider::DestroyFixture(bool reportExit) {
  if (!fixture_) return;
  b2Fixture* f = fixture_;
  fixture_ = nullptr;
  if (!reportExit) f->GetUserData().pointer = 0;
  b2Body* b = f->GetBody();
  b->DestroyFixture(f);  // ends its contacts now, reporting exits through the listener
  if (attachedTo_) attachedTo_->ApplyMass();
}

void Collider::SetTrigger(bool on) {
  if (trigger_ == on) return;
  trigger_ = on;
  Rebuild();
}

void Collider::OnActivityChanged() { Rebuild(); }

void Collider::CheckPlacement() const {
  if (!Attached()) return;
  const Vec3 p = gameObject().position();
  const float rot = gameObject().rotation();
  if (!ValidPose(p, rot))
    throw std::invalid_argument(Describe("Collider", &gameObject()) + ": " + OutsideWorld(p, rot));
}

void Collider::PoseChanged() {
  CheckPlacement();
  if (ownBody_) {
    auto weak = weak_from_this();
    engine().physics().Run([weak] {
      auto self = std::static_pointer_cast<Collider>(weak.lock());
      if (!self || !self->ownBody_) return;
      const Vec3 p = self->gameObject().position();
      const float rot = self->gameObject().rotation();
      if (!ValidPose(p, rot)) return;
      self->ownBody_->SetTransform(b2Vec2(p.x, p.y), rot / kDegPerRad);
      if (self->fixture_) self->engine().physics().WakeOverlapping(self->fixture_);
    });
  } else if (attachedTo_ && &attachedTo_->gameObject() != &gameObject()) {
    Rebuild();  // its place on the ancestor's body changed
  }
}

void Collider::Rebuild() {
  auto weak = weak_from_this();
  auto build = [weak] {
    auto self = std::static_pointer_cast<Collider>(weak.lock());
    if (!self) return;
    Collider& c = *self;
    c.DestroyFixture(true);
    if (!c.ShouldExist()) return;
    auto refuse = [&c](const std::string& why) {
      c.LogLine(Describe("Collider", &c.gameObject()) + " stays out of physics: " + why);
    };
    // The setters refuse all of this; settings written around them are caught here.
    if (auto p = c.Check()) return refuse(p->field + ": " + p->message);
    if (!ValidPose(c.gameObject().position(), c.gameObject().rotation()))
      return refuse(OutsideWorld(c.gameObject().position(), c.gameObject().rotation()));
    b2Body* body = c.attachedTo_ ? c.attachedTo_->b2() : c.ownBody_;
    // Where the shape sits on its body: the collider's pose relative to the body's object.
    Vec2 rel{0, 0};
    float relRot = 0;
    if (c.attachedTo_ && &c.attachedTo_->gameObject() != &c.gameObject()) {
      const GameObject& bo = c.attachedTo_->gameObject();
      const Vec3 d = c.gameObject().position();
      const Vec3 o = bo.position();
      rel = Vec2(d.x - o.x, d.y - o.y).Rotated(-bo.rotation());
      relRot = c.gameObject().rotation() - bo.rotation();
    }
    auto place = [&](Vec2 p) { return ToB2(rel + (c.offset_ + p).Rotated(relRot)); };
    b2PolygonShape poly;
    b2CircleShape circle;
    b2Shape* b2shape = &poly;
    // Far out on a body, float rounding can squeeze a valid shape below what
    // Box2D accepts; check what it will really get, against its own welding
    // distance (0.0025) and smallest area with a little to spare. (A smallest
    // capsule's corners are 0.0036 apart.)
    auto setPolygon = [&](const b2Vec2* v, int n) {
      Vec2 pts[b2_maxPolygonVertices];
      for (int i = 0; i < n; ++i) pts[i] = FromB2(v[i]);
      if (PolygonProblem(pts, static_cast<std::size_t>(n), 0.6f * b2_linearSlop, 100 * b2_epsilon)) return false;
      poly.Set(v, n);
      return true;
    };
    switch (c.shape_) {
      case ColliderShape::Circle:
        circle.m_radius = c.radius_;
        circle.m_p = place({0, 0});
        b2shape = &circle;
        break;
      case ColliderShape::Box: {
        const float hx = c.size_.x * 0.5f, hy = c.size_.y * 0.5f;
        const Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        b2Vec2 v[4];
        for (int i = 0; i < 4; ++i) v[i] = place(corners[i]);
        if (!setPolygon(v, 4)) return refuse("too small for its place on its body");
        break;
      }
      case ColliderShape::Capsule: {
        // An octagon stands in for a capsule: one convex fixture, rounded enough
        // that a character slides off edges instead of catching on them.
        const float r = c.size_.x * 0.5f, hy = std::max(c.size_.y * 0.5f, r);
        const float k = r * 0.6f;
        const Vec2 pts[8] = {{k, -hy}, {r, -hy + k}, {r, hy - k}, {k, hy}, {-k, hy}, {-r, hy - k}, {-r, -hy + k}, {-k, -hy}};
        b2Vec2 v[8];
        for (int i = 0; i < 8; ++i) v[i] = place(pts[i]);
        if (!setPolygon(v, 8)) return refuse("too small for its place on its body");
        break;
      }
      case ColliderShape::Polygon: {
        const int n = static_cast<int>(c.points_.size());  // 3..8, checked above
        b2Vec2 v[b2_maxPolygonVertices];
        for (int i = 0; i < n; ++i) v[i] = place(c.points_[static_cast<std::size_t>(i)]);
        if (!setPolygon(v, n)) return refuse("too small for its place on its body");
        break;
      }
    }
    b2FixtureDef fd;
    fd.shape = b2shape;
    fd.isSensor = c.trigger_;
    // Box2D never sees a density: the body computes its mass (Body::ApplyMass).
    fd.density = 0;
    fd.friction = c.friction_;
    fd.restitution = c.bounciness_;
    fd.filter.categoryBits = static_cast<std::uint16_t>(1u << c.layer_);
    fd.filter.maskBits = static_cast<std::uint16_t>(c.collidesWith_.bits & 0xFFFFu);
    fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
    c.fixture_ = body->CreateFixture(&fd);
    if (c.attachedTo_) c.attachedTo_->ApplyMass();
    c.engine().physics().WakeOverlapping(c.fixture_);
  };
  engine().physics().Run(build);
}

// --- fields for scene data ---------------------------------------------------
// The loader writes the settings straight into the members, before Attach, and
// then asks CheckFields, so scene data meets the same limits as the setters.

void Collider::VisitFields(FieldVisitor& v) {
  v.Enum("shape", shape_,
         {{"box", ColliderShape::Box}, {"circle", ColliderShape::Circle}, {"polygon", ColliderShape::Polygon},
          {"capsule", ColliderShape::Capsule}});
  v.Field("size", size_);
  v.Field("radius", radius_);
  v.Field("offset", offset_);
  v.Field("points", points_);
  v.Field("trigger", trigger_);
  v.Layer("layer", layer_);
  v.Field("collidesWith", collidesWith_);
  v.Field("friction", friction_);
  v.Field("bounciness", bounciness_);
  v.Field("density", density_);
}

std::optional<FieldProblem> Collider::CheckFields() const {
  if (shape_ == ColliderShape::Polygon && points_.empty()) return FieldProblem{"", "a polygon needs \"points\""};
  if (auto p = Check()) return FieldProblem{p->field, p->message};
  return std::nullopt;
}

}  // namespace kick
