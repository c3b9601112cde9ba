#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

namespace {

constexpr float kDegPerRad = 57.29577951308232f;

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

Collider* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

bool Live(const GameObject& o) { return !o.pendingRemoval() && o.activeInHierarchy(); }

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
std::string Num(Vec2 v) { return Num(v.x) + ", " + Num(v.y); }

// False for NaN as well.
bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }
bool WithinBox(Vec2 v, float limit) { return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit; }

using Problem = std::optional<PhysicsProblem>;

Problem Range(const char* field, float v, float lo, float hi, const char* unit = "") {
  if (Within(v, lo, hi)) return std::nullopt;
  return PhysicsProblem{field, "must be " + Num(lo) + " to " + Num(hi) + unit + " (got " + Num(v) + ")"};
}

std::string Describe(const char* kind, const GameObject* o) {
  std::string s = kind;
  if (o) s += " on \"" + o->name() + "\"";
  return s;
}

[[noreturn]] void Refuse(const char* kind, const GameObject* o, const PhysicsProblem& p) {
  throw std::invalid_argument(Describe(kind, o) + ": " + p.field + ": " + p.message);
}

std::string OutsideWorld(Vec3 p, float rotation) {
  if (!std::isfinite(rotation)) return "rotation " + Num(rotation) + " is not finite";
  return "position (" + Num(p.xy()) + ") is outside the world (|x| and |y| up to " + Num(Physics::kMaxCoordinate) + ")";
}

bool ValidPose(Vec3 p, float rotation) { return Physics::IsValidPosition(p.xy()) && std::isfinite(rotation); }

/// What Box2D's b2PolygonShape::Set needs, with a margin: no two points closer
/// than `minSpacing` (it welds points under 0.0025 apart) and a convex hull of
/// at least `minArea` (it asserts on fewer than three hull points or an area
/// under 1.2e-7).
Problem PolygonProblem(const Vec2* pts, std::size_t n, float minSpacing, float minArea) {
  if (n < 3) return PhysicsProblem{"points", "lie on one line"};
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) {
      const double dx = double(pts[i].x) - pts[j].x, dy = double(pts[i].y) - pts[j].y;
      if (dx * dx + dy * dy < double(minSpacing) * minSpacing)
        return PhysicsProblem{"points[" + std::to_string(i) + "]",
                              "is within " + Num(minSpacing) + " of points[" + std::to_string(j) + "]"};
    }
  // Convex hull (monotone chain, collinear points dropped), in double.
  struct P {
    double x, y;
  };
  // Every shape has at most 8 points (Box2D's limit, checked before): on the
  // stack, since a collider is rebuilt in the middle of a match.
  constexpr std::size_t kInline = 8;
  P vInline[kInline], hullInline[2 * kInline];
  std::vector<P> vHeap, hullHeap;
  P* v = vInline;
  P* hull = hullInline;
  if (n > kInline) {
    vHeap.resize(n);
    hullHeap.resize(2 * n);
    v = vHeap.data();
    hull = hullHeap.data();
  }
  for (std::size_t i = 0; i < n; ++i) v[i] = {pts[i].x, pts[i].y};
  std::sort(v, v + n, [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], v[i]) <= 0) --k;
    hull[k++] = v[i];
  }
  for (std::size_t i = n - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], v[i]) <= 0) --k;
    hull[k++] = v[i];
  }
  const std::size_t h = k > 0 ? k - 1 : 0;
  if (h < 3) return PhysicsProblem{"points", "lie on one line"};
  // Box2D keeps only the hull: a point inside it (a concave outline) would
  // collide as a shape other than the one drawn. The points are a set, so
  // their order does not matter.
  if (h < n) {
    for (std::size_t i = 0; i < n; ++i) {
      bool onHull = false;
      for (std::size_t j = 0; j < h && !onHull; ++j) onHull = hull[j].x == pts[i].x && hull[j].y == pts[i].y;
      if (!onHull)
        return PhysicsProblem{"points[" + std::to_string(i) + "]",
                              "lies inside the outline of the others; a polygon is convex"};
    }
  }
  double area = 0;
  for (std::size_t i = 0; i < h; ++i) area += cross(hull[0], hull[i], hull[(i + 1) % h]);
  area *= 0.5;
  if (!(area >= minArea))
    return PhysicsProblem{"points", "make too thin a polygon (area " + Num(area) + ", at least " + Num(minArea) + ")"};
  return std::nullopt;
}

// --- setting checks ---------------------------------------------------------

Problem CheckShape(ColliderShape s) {
  switch (s) {
    case ColliderShape::Box:
    case ColliderShape::Circle:
    case ColliderShape::Polygon:
    case ColliderShape::Capsule: return std::nullopt;
  }
  return PhysicsProblem{"shape", "is not box, circle, polygon or capsule"};
}

Problem CheckSize(Vec2 size) {
  if (Within(size.x, Collider::kMinSize, Collider::kMaxSize) && Within(size.y, Collider::kMinSize, Collider::kMaxSize))
    return std::nullopt;
  return PhysicsProblem{"size", "sides must be " + Num(Collider::kMinSize) + " to " + Num(Collider::kMaxSize) +
                                    " (got " + Num(size) + ")"};
}

Problem CheckRadius(float r) { return Range("radius", r, Collider::kMinSize / 2, Collider::kMaxSize / 2); }

Problem CheckOffset(Vec2 offset) {
  if (WithinBox(offset, Collider::kMaxSize)) return std::nullopt;
  return PhysicsProblem{"offset",
                        "must be within " + Num(Collider::kMaxSize) + " of the object (got " + Num(offset) + ")"};
}

Problem CheckPoints(const std::vector<Vec2>& pts, ColliderShape shape) {
  if (pts.empty() && shape != ColliderShape::Polygon) return std::nullopt;
  if (pts.size() < 3 || pts.size() > static_cast<std::size_t>(Collider::kMaxPolygonPoints))
    return PhysicsProblem{"points", "a polygon has 3 to " + std::to_string(Collider::kMaxPolygonPoints) +
                                        " points (got " + std::to_string(pts.size()) + ")"};
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (!WithinBox(pts[i], Collider::kMaxSize))
      return PhysicsProblem{"points[" + std::to_string(i) + "]",
                            "must be within " + Num(Collider::kMaxSize) + " of the object (got " + Num(pts[i]) + ")"};
  return PolygonProblem(pts.data(), pts.size(), Collider::kMinSize, Collider::kMinPolygonArea);
}

Problem CheckLayer(int layer) {
  if (layer >= 0 && layer <= 15) return std::nullopt;
  return PhysicsProblem{"layer", "layers are 0..15 (got " + std::to_string(layer) + ")"};
}

Problem CheckType(BodyType t) {
  switch (t) {
    case BodyType::Static:
    case BodyType::Kinematic:
    case BodyType::Dynamic: return std::nullopt;
  }
  return PhysicsProblem{"type", "is not dynamic, kinematic or static"};
}

Problem CheckMass(float m) {
  if (m <= 0 || Within(m, Body::kMinMass, Body::kMaxMass)) return std::nullopt;  // NaN fails both
  return PhysicsProblem{"mass", "must be " + Num(Body::kMinMass) + " to " + Num(Body::kMaxMass) +
                                    " kg, or 0 for the colliders' densities (got " + Num(m) + ")"};
}

Problem CheckGravityScale(float g) {
  return Range("gravityScale", g, -Body::kMaxGravityScale, Body::kMaxGravityScale);
}

b2BodyType ToB2(BodyType t) {
  return t == BodyType::Static ? b2_staticBody : t == BodyType::Kinematic ? b2_kinematicBody : b2_dynamicBody;
}

}  // namespace

bool Physics::IsValidPosition(Vec2 p) { return WithinBox(p, kMaxCoordinate); }

// --- contact listener -------------------------------------------------------

class Physics::Listener : public b2ContactListener {
 public:
  explicit Listener(Physics& p) : p_(p) {}
  // Only bookkeeping happens here: Box2D is locked, so no game code may run.
  void BeginContact(b2Contact* c) override { p_.OnBegin(c->GetFixtureA(), c->GetFixtureB()); }
  void EndContact(b2Contact* c) override { p_.OnEnd(c->GetFixtureA(), c->GetFixtureB()); }

 private:
  Physics& p_;
};

Physics::Physics(Engine& engine)
    : engine_(engine), world_(std::make_unique<b2World>(b2Vec2(0, -9.81f))), listener_(std::make_unique<Listener>(*this)) {
  world_->SetContactListener(listener_.get());
  // Room for every overlap and event a match has at once, so a match in play
  // never grows them (they grow, and keep growing, if a scene needs more).
  overlaps_.reserve(64);
  events_.reserve(64);
  delivering_.reserve(64);
  deferred_.reserve(16);
  running_.reserve(16);
}

Physics::~Physics() { world_->SetContactListener(nullptr); }

void Physics::SetGravity(Vec2 g) {
  if (!(std::fabs(g.x) <= kMaxGravity && std::fabs(g.y) <= kMaxGravity))
    throw std::invalid_argument("gravity must be within " + std::to_string(kMaxGravity) + " on each axis");
  world_->SetGravity(ToB2(g));
}
Vec2 Physics::gravity() const { return FromB2(world_->GetGravity()); }

void Physics::OnBegin(b2Fixture* a, b2Fixture* b) {
  if (!a->IsSensor() && !b->IsSensor()) return;
  Collider* ca = ColliderOf(a);
  Collider* cb = ColliderOf(b);
  if (!ca || !cb) return;
  const std::pair<b2Fixture*, b2Fixture*> pair = std::minmax(a, b);
  const auto at = std::lower_bound(overlaps_.begin(), overlaps_.end(), pair);
  if (at != overlaps_.end() && *at == pair) return;
  overlaps_.insert(at, pair);
  events_.push_back({true, ca->weak_from_this(), cb->weak_from_this()});
}

void Physics::OnEnd(b2Fixture* a, b2Fixture* b) {
  // Tracked by pair rather than by the fixtures' current sensor flags, so an
  // overlap that began as a trigger always gets its exit.
  const std::pair<b2Fixture*, b2Fixture*> pair = std::minmax(a, b);
  const auto at = std::lower_bound(overlaps_.begin(), overlaps_.end(), pair);
  if (at == overlaps_.end() || *at != pair) return;
  overlaps_.erase(at);
  Collider* ca = ColliderOf(a);
  Collider* cb = ColliderOf(b);
  if (ca && cb) events_.push_back({false, ca->weak_from_this(), cb->weak_from_this()});
}

bool Physics::locked() const { return world_->IsLocked(); }

void Physics::Step(float seconds) {
  world_->Step(seconds, 8, 3);
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    auto* body = reinterpret_cast<Body*>(b->GetUserData().pointer);
    if (!body || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    body->gameObject().SetWorldFromBody(FromB2(b->GetPosition()), b->GetAngle() * kDegPerRad);
  }
  // The world is unlocked now, so these cannot queue more. The list keeps its
  // storage for the next step, and is emptied even if one of them throws.
  running_.swap(deferred_);
  struct Done {
    std::vector<std::function<void()>>& ran;
    ~Done() { ran.clear(); }
  } done{running_};
  for (auto& fn : running_) fn();
}

void Physics::ClearEvents() { events_.clear(); }

void Physics::DeliverTriggers() {
  // Events a hook causes (a collider switched off ends its overlaps) wait in
  // events_ for the next delivery. A delivery started from inside a hook works
  // off a list of its own, so the outer one never sees its list change.
  std::vector<Event> nested;
  std::vector<Event>& batch = inDelivery_ ? nested : delivering_;
  batch.swap(events_);
  struct Done {
    std::vector<Event>& batch;
    bool& flag;
    bool was;
    ~Done() {
      batch.clear();
      flag = was;
    }
  } done{batch, inDelivery_, inDelivery_};
  inDelivery_ = true;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const Event& e = batch[i];
    auto a = std::static_pointer_cast<Collider>(e.a.lock());
    auto b = std::static_pointer_cast<Collider>(e.b.lock());
    if (!a || !b) continue;
    // The objects are held as well as their colliders: a hook that loads a
    // scene at once frees the scene's objects before it returns.
    const auto aObj = a->gameObject().shared_from_this();
    const auto bObj = b->gameObject().shared_from_this();
    Deliver(*a, *b, e.enter);
    Deliver(*b, *a, e.enter);
  }
}

void Physics::Deliver(Collider& self, Collider& other, bool enter) {
  GameObject& otherObj = other.gameObject();
  if (otherObj.pendingRemoval()) return;
  // Held, not just pointed at, for the same reason as in DeliverTriggers.
  std::shared_ptr<GameObject> receivers[2] = {self.gameObject().shared_from_this(), nullptr};
  if (self.attachedTo_ && &self.attachedTo_->gameObject() != receivers[0].get())
    receivers[1] = self.attachedTo_->gameObject().shared_from_this();
  for (const auto& r : receivers) {
    if (!r || !Live(*r)) continue;
    // Switched-off components hear about overlaps too. A class without the hook
    // has nothing to hear, and nothing it could change by hearing it.
    for (std::size_t i = 0; i < r->components().size(); ++i) {
      Component* raw = r->components()[i].get();
      if (!(enter ? raw->hasTriggerEnterHook_ : raw->hasTriggerExitHook_)) continue;
      auto c = r->components()[i];
      engine_.Guard(c.get(), enter ? "OnTriggerEnter" : "OnTriggerExit", [&] {
        if (enter)
          c->OnTriggerEnter(otherObj);
        else
          c->OnTriggerExit(otherObj);
      });
      if (!Live(*r)) break;
    }
  }
}

Collider* Physics::OverlapCircle(Vec2 center, float radius, LayerMask mask) const {
  if (!std::isfinite(center.x) || !std::isfinite(center.y) || !Within(radius, 0, kMaxCoordinate))
    throw std::invalid_argument("OverlapCircle: the centre (" + Num(center) + ") must be finite and the radius 0 to " +
                                Num(kMaxCoordinate) + " (got " + Num(radius) + ")");
  struct Query : b2QueryCallback {
    b2CircleShape circle;
    b2Transform at;
    std::uint32_t mask = 0;
    Collider* hit = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      if ((f->GetFilterData().categoryBits & mask) == 0) return true;
      for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        if (b2TestOverlap(&circle, 0, f->GetShape(), child, at, f->GetBody()->GetTransform())) {
          hit = ColliderOf(f);
          if (hit) return false;
        }
      }
      return true;
    }
  } q;
  q.circle.m_radius = radius;
  q.circle.m_p.SetZero();
  q.at.Set(ToB2(center), 0);
  q.mask = mask.bits;
  b2AABB box;
  box.lowerBound = b2Vec2(center.x - radius, center.y - radius);
  box.upperBound = b2Vec2(center.x + radius, center.y + radius);
  world_->QueryAABB(&q, box);
  return q.hit;
}

void Physics::WakeOverlapping(b2Fixture* f) {
  b2AABB box;
  f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
  struct Wake : b2QueryCallback {
    b2Fixture* self = nullptr;
    bool ReportFixture(b2Fixture* other) override {
      if (other != self) other->GetBody()->SetAwake(true);
      return true;
    }
  } w;
  w.self = f;
  world_->QueryAABB(&w, box);
  f->GetBody()->SetAwake(true);
}

void Physics::TransformChanged(GameObject& obj) {
  if (obj.body()) {
    obj.body()->Teleport();
    return;
  }
  std::vector<Collider*> colliders;
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->components())
      if (auto* col = dynamic_cast<Collider*>(c.get())) colliders.push_back(col);
    for (GameObject* child : o->children())
      if (!child->body()) stack.push_back(child);
  }
  // All or nothing: a refused place leaves every collider where it was.
  for (Collider* col : colliders) col->CheckPlacement();
  for (Collider* col : colliders) col->PoseChanged();
}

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
