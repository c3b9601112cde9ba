// A body: its settings, its Box2D body and the mass it computes from its colliders.
#include "platform/physics.h"

#include <box2d/box2d.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics_internal.h"

namespace kick {

using namespace physics_internal;

namespace {

b2BodyType ToB2(BodyType t) {
  return t == BodyType::Static ? b2_staticBody : t == BodyType::Kinematic ? b2_kinematicBody : b2_dynamicBody;
}

}  // namespace

// --- Body -------------------------------------------------------------------

Body::~Body() { Detach(); }

std::optional<PhysicsProblem> Body::Check() const {
  if (auto p = CheckType(type_)) return p;
  if (auto p = CheckMass(mass_)) return p;
  if (auto p = CheckGravityScale(gravityScale_)) return p;
  if (auto p = Range("linearDamping", linearDamping_, 0, kMaxDamping)) return p;
  if (auto p = Range("angularDamping", angularDamping_, 0, kMaxDamping)) return p;
  return std::nullopt;
}

void Body::Refuse(const PhysicsProblem& p) const { kick::Refuse("Body", hasObject() ? &gameObject() : nullptr, p); }

void Body::SetType(BodyType type) {
  if (auto p = CheckType(type)) Refuse(*p);
  type_ = type;
  Sync();
}

void Body::SetMass(float kilograms) {
  if (auto p = CheckMass(kilograms)) Refuse(*p);
  mass_ = kilograms;
  Sync();
}

void Body::SetGravityScale(float scale) {
  if (auto p = CheckGravityScale(scale)) Refuse(*p);
  gravityScale_ = scale;
  Sync();
}

void Body::SetFixedRotation(bool on) {
  fixedRotation_ = on;
  Sync();
}

void Body::SetLinearDamping(float perSecond) {
  if (auto p = Range("linearDamping", perSecond, 0, kMaxDamping)) Refuse(*p);
  linearDamping_ = perSecond;
  Sync();
}

void Body::SetAngularDamping(float perSecond) {
  if (auto p = Range("angularDamping", perSecond, 0, kMaxDamping)) Refuse(*p);
  angularDamping_ = perSecond;
  Sync();
}

void Body::SetBullet(bool on) {
  bullet_ = on;
  Sync();
}

void Body::Sync() {
  if (!body_) return;
  auto weak = weak_from_this();
  engine().physics().Run([weak] {
    auto self = std::static_pointer_cast<Body>(weak.lock());
    if (!self || !self->body_) return;
    b2Body* b = self->body_;
    // SetType and SetFixedRotation make Box2D reset the mass: re-applied below.
    if (b->GetType() != ToB2(self->type_)) b->SetType(ToB2(self->type_));
    b->SetFixedRotation(self->fixedRotation_);
    b->SetGravityScale(self->gravityScale_);
    b->SetLinearDamping(self->linearDamping_);
    b->SetAngularDamping(self->angularDamping_);
    b->SetBullet(self->bullet_);
    self->ApplyMass();
    // A sleeping body would not notice, say, gravity coming back.
    b->SetAwake(true);
  });
}

void Body::Attach() {
  if (body_) return;
  Engine& e = engine();
  if (auto p = Check()) {
    LogLine(Describe("Body", &gameObject()) + " stays out of physics: " + p->field + ": " + p->message);
    return;
  }
  const Vec3 p = gameObject().position();
  if (!ValidPose(p, gameObject().rotation())) {
    LogLine(Describe("Body", &gameObject()) + " stays out of physics: " + OutsideWorld(p, gameObject().rotation()));
    return;
  }
  b2BodyDef def;
  def.type = ToB2(type_);
  def.position = b2Vec2(p.x, p.y);
  def.angle = gameObject().rotation() / kDegPerRad;
  def.fixedRotation = fixedRotation_;
  def.gravityScale = gravityScale_;
  def.linearDamping = linearDamping_;
  def.angularDamping = angularDamping_;
  def.bullet = bullet_;
  def.enabled = isLive();
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
  body_ = e.physics().world().CreateBody(&def);
  gameObject().body_ = this;
  ApplyMass();
}

void Body::Detach() {
  if (!body_) return;
  b2Body* b = body_;
  body_ = nullptr;
  // Removal is not an exit the game should hear about: silence the fixtures first.
  for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->GetUserData().pointer = 0;
  b->GetUserData().pointer = 0;
  if (hasObject() && gameObject().body_ == this) gameObject().body_ = nullptr;
  b->GetWorld()->DestroyBody(b);
}

void Body::OnActivityChanged() {
  if (!body_) return;
  const bool on = isLive();
  auto weak = weak_from_this();
  engine().physics().Run([weak, on] {
    if (auto self = std::static_pointer_cast<Body>(weak.lock()); self && self->body_) self->body_->SetEnabled(on);
  });
}

namespace {

/// One solid shape's share of a body: mass, centroid (body frame) and inertia
/// about that centroid, in double precision.
struct ShapeMass {
  double m = 0, cx = 0, cy = 0, I = 0;
};

ShapeMass MassOf(const b2Shape& shape, double density) {
  ShapeMass r;
  if (shape.GetType() == b2Shape::e_circle) {
    const auto& c = static_cast<const b2CircleShape&>(shape);
    const double rr = double(c.m_radius) * c.m_radius;
    r.m = density * b2_pi * rr;
    r.cx = c.m_p.x;
    r.cy = c.m_p.y;
    r.I = 0.5 * r.m * rr;
    return r;
  }
  if (shape.GetType() != b2Shape::e_polygon) return r;
  // Triangles fanned from the first vertex, so that the sums stay near the
  // shape's own size however far the shape is from the body's origin.
  const auto& p = static_cast<const b2PolygonShape&>(shape);
  const double sx = p.m_vertices[0].x, sy = p.m_vertices[0].y;
  double area = 0, cx = 0, cy = 0, I = 0;
  for (int i = 0; i < p.m_count; ++i) {
    const b2Vec2& a = p.m_vertices[i];
    const b2Vec2& b = p.m_vertices[i + 1 < p.m_count ? i + 1 : 0];
    const double ax = a.x - sx, ay = a.y - sy, bx = b.x - sx, by = b.y - sy;
    const double d = ax * by - ay * bx;
    area += 0.5 * d;
    cx += d * (ax + bx) / 6;
    cy += d * (ay + by) / 6;
    I += d / 12 * (ax * ax + ax * bx + bx * bx + ay * ay + ay * by + by * by);
  }
  if (!(area > 0)) return r;
  cx /= area;
  cy /= area;
  r.m = density * area;
  r.cx = sx + cx;
  r.cy = sy + cy;
  r.I = density * I - r.m * (cx * cx + cy * cy);
  return r;
}

}  // namespace

void Body::ApplyMass() {
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  // Two passes over the solid fixtures (the second works each shape's mass out
  // again) rather than a list of them: a fixture rebuilt mid-match allocates nothing.
  auto forEachSolid = [this](auto&& f) {
    for (b2Fixture* fx = body_->GetFixtureList(); fx; fx = fx->GetNext()) {
      const Collider* c = ColliderOf(fx);
      if (!c || fx->IsSensor()) continue;
      f(MassOf(*fx->GetShape(), c->density_));
    }
  };
  double m = 0, cx = 0, cy = 0, I = 0;
  forEachSolid([&](const ShapeMass& s) {
    m += s.m;
    cx += s.m * s.cx;
    cy += s.m * s.cy;
  });
  if (m > 0) {
    cx /= m;
    cy /= m;
    forEachSolid([&](const ShapeMass& s) {
      I += s.I + s.m * ((s.cx - cx) * (s.cx - cx) + (s.cy - cy) * (s.cy - cy));
    });
  }
  if (mass_ > 0) {
    if (m > 0) {
      I *= mass_ / m;
    } else {
      cx = cy = I = 0;  // nothing to turn about: it keeps its rotation
    }
    m = mass_;
  } else if (!(m > 0)) {
    body_->ResetMassData();  // Box2D's own 1 kg
    return;
  }
  b2MassData md;
  md.mass = static_cast<float>(m);
  md.center = b2Vec2(static_cast<float>(cx), static_cast<float>(cy));
  md.I = 0;
  if (I > 0) {
    // Box2D takes the inertia about the origin and subtracts mass x |centre|^2
    // in single precision, asserting on a result of 0 or less; a centre far
    // out loses a small shape's own inertia to rounding. Keep it clear of that.
    const float share = md.mass * (md.center.x * md.center.x + md.center.y * md.center.y);
    md.I = static_cast<float>(I + m * (cx * cx + cy * cy));
    const float floor = share + share * 1e-5f;
    if (!(md.I > floor)) md.I = std::nextafter(floor, std::numeric_limits<float>::infinity());
    if (!std::isfinite(md.I)) md.I = 0;
  }
  body_->SetMassData(&md);
}

float Body::actualMass() const { return body_ ? body_->GetMass() : 0; }

Vec2 Body::velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : Vec2{}; }

void Body::SetVelocity(Vec2 v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y))
    Refuse({"velocity", "must be finite (got " + Num(v) + ")"});
  if (body_) body_->SetLinearVelocity(ToB2(v));
}

float Body::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kDegPerRad : 0; }

void Body::SetAngularVelocity(float degreesPerSecond) {
  if (!std::isfinite(degreesPerSecond))
    Refuse({"angularVelocity", "must be finite (got " + Num(degreesPerSecond) + ")"});
  if (body_) body_->SetAngularVelocity(degreesPerSecond / kDegPerRad);
}

void Body::AddForce(Vec2 force) {
  if (!std::isfinite(force.x) || !std::isfinite(force.y))
    Refuse({"force", "must be finite (got " + Num(force) + ")"});
  if (body_) body_->ApplyForceToCenter(ToB2(force), true);
}

void Body::SetRotation(float degrees) { gameObject().SetRotation(degrees); }

void Body::Teleport() {
  if (!body_) return;
  const Vec3 p = gameObject().position();
  const float rot = gameObject().rotation();
  if (!ValidPose(p, rot)) {
    // The body stays where it was; its object goes back to it.
    gameObject().SetWorldFromBody(FromB2(body_->GetPosition()), body_->GetAngle() * kDegPerRad);
    throw std::invalid_argument(Describe("Body", &gameObject()) + ": " + OutsideWorld(p, rot));
  }
  auto weak = weak_from_this();
  engine().physics().Run([weak] {
    auto self = std::static_pointer_cast<Body>(weak.lock());
    if (!self || !self->body_) return;
    const Vec3 at = self->gameObject().position();
    const float angle = self->gameObject().rotation();
    if (!ValidPose(at, angle)) return;
    self->body_->SetTransform(b2Vec2(at.x, at.y), angle / kDegPerRad);
    self->body_->SetAwake(true);
  });
}

// --- fields for scene data ---------------------------------------------------
// The loader writes the settings straight into the members, before Attach, and
// then asks CheckFields, so scene data meets the same limits as the setters.

void Body::VisitFields(FieldVisitor& v) {
  v.Enum("type", type_, {{"dynamic", BodyType::Dynamic}, {"kinematic", BodyType::Kinematic}, {"static", BodyType::Static}});
  v.Field("mass", mass_);
  v.Field("gravityScale", gravityScale_);
  v.Field("fixedRotation", fixedRotation_);
  v.Field("linearDamping", linearDamping_);
  v.Field("angularDamping", angularDamping_);
  v.Field("bullet", bullet_);
}

std::optional<FieldProblem> Body::CheckFields() const {
  if (auto p = Check()) return FieldProblem{p->field, p->message};
  return std::nullopt;
}

}  // namespace kick
