#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

namespace {

constexpr float kDegPerRad = 57.29577951308232f;

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

Collider* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

bool Live(const GameObject& o) { return !o.pendingRemoval() && o.activeInHierarchy(); }

}  // namespace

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
}

Physics::~Physics() { world_->SetContactListener(nullptr); }

void Physics::SetGravity(Vec2 g) { world_->SetGravity(ToB2(g)); }
Vec2 Physics::gravity() const { return FromB2(world_->GetGravity()); }

void Physics::OnBegin(b2Fixture* a, b2Fixture* b) {
  if (!a->IsSensor() && !b->IsSensor()) return;
  Collider* ca = ColliderOf(a);
  Collider* cb = ColliderOf(b);
  if (!ca || !cb) return;
  if (overlaps_.insert(std::minmax(a, b)).second) events_.push_back({true, ca->weak_from_this(), cb->weak_from_this()});
}

void Physics::OnEnd(b2Fixture* a, b2Fixture* b) {
  // Tracked by pair rather than by the fixtures' current sensor flags, so an
  // overlap that began as a trigger always gets its exit.
  if (overlaps_.erase(std::minmax(a, b)) == 0) return;
  Collider* ca = ColliderOf(a);
  Collider* cb = ColliderOf(b);
  if (ca && cb) events_.push_back({false, ca->weak_from_this(), cb->weak_from_this()});
}

void Physics::Run(std::function<void()> fn) {
  if (world_->IsLocked())
    deferred_.push_back(std::move(fn));
  else
    fn();
}

void Physics::Step(float seconds) {
  world_->Step(seconds, 8, 3);
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    auto* body = reinterpret_cast<Body*>(b->GetUserData().pointer);
    if (!body || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    body->gameObject().SetWorldFromBody(FromB2(b->GetPosition()), b->GetAngle() * kDegPerRad);
  }
  auto deferred = std::move(deferred_);
  deferred_.clear();
  for (auto& fn : deferred) fn();
}

void Physics::ClearEvents() { events_.clear(); }

void Physics::DeliverTriggers() {
  auto events = std::move(events_);
  events_.clear();
  for (const Event& e : events) {
    auto a = std::static_pointer_cast<Collider>(e.a.lock());
    auto b = std::static_pointer_cast<Collider>(e.b.lock());
    if (!a || !b) continue;
    Deliver(*a, *b, e.enter);
    Deliver(*b, *a, e.enter);
  }
}

void Physics::Deliver(Collider& self, Collider& other, bool enter) {
  GameObject& otherObj = other.gameObject();
  auto otherKeep = otherObj.ref();
  if (otherObj.pendingRemoval()) return;
  GameObject* receivers[2] = {&self.gameObject(), nullptr};
  if (self.attachedTo_ && &self.attachedTo_->gameObject() != receivers[0]) receivers[1] = &self.attachedTo_->gameObject();
  for (GameObject* r : receivers) {
    if (!r || !Live(*r)) continue;
    auto keep = r->ref();
    // Switched-off components hear about overlaps too.
    for (std::size_t i = 0; i < r->components().size(); ++i) {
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
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->components())
      if (auto* col = dynamic_cast<Collider*>(c.get())) col->PoseChanged();
    for (GameObject* child : o->children())
      if (!child->body()) stack.push_back(child);
  }
}

// --- Body -------------------------------------------------------------------

Body::~Body() { Detach(); }

void Body::Attach() {
  if (body_) return;
  Engine& e = engine();
  b2BodyDef def;
  def.type = type == BodyType::Static ? b2_staticBody : type == BodyType::Kinematic ? b2_kinematicBody : b2_dynamicBody;
  const Vec3 p = gameObject().position();
  def.position = b2Vec2(p.x, p.y);
  def.angle = gameObject().rotation() / kDegPerRad;
  def.fixedRotation = fixedRotation;
  def.gravityScale = gravityScale;
  def.linearDamping = linearDamping;
  def.angularDamping = angularDamping;
  def.bullet = bullet;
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

void Body::ApplyMass() {
  if (!body_ || body_->GetType() != b2_dynamicBody || mass <= 0) return;
  b2MassData md;
  body_->GetMassData(&md);
  md.I = md.mass > 0 ? md.I * (mass / md.mass) : mass * 0.1f;
  md.mass = mass;
  body_->SetMassData(&md);
}

float Body::actualMass() const { return body_ ? body_->GetMass() : 0; }

Vec2 Body::velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : Vec2{}; }

void Body::SetVelocity(Vec2 v) {
  if (body_) body_->SetLinearVelocity(ToB2(v));
}

float Body::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kDegPerRad : 0; }

void Body::SetAngularVelocity(float degreesPerSecond) {
  if (body_) body_->SetAngularVelocity(degreesPerSecond / kDegPerRad);
}

void Body::AddForce(Vec2 force) {
  if (body_) body_->ApplyForceToCenter(ToB2(force), true);
}

void Body::SetRotation(float degrees) { gameObject().SetRotation(degrees); }

void Body::Teleport() {
  if (!body_) return;
  auto weak = weak_from_this();
  engine().physics().Run([weak] {
    auto self = std::static_pointer_cast<Body>(weak.lock());
    if (!self || !self->body_) return;
    const Vec3 p = self->gameObject().position();
    self->body_->SetTransform(b2Vec2(p.x, p.y), self->gameObject().rotation() / kDegPerRad);
    self->body_->SetAwake(true);
  });
}

// --- Collider ---------------------------------------------------------------

Collider::~Collider() { Detach(); }

void Collider::Attach() {
  if (fixture_ || ownBody_ || attachedTo_) return;
  attachedTo_ = gameObject().AttachedBody();
  if (!attachedTo_ || !attachedTo_->b2()) {
    attachedTo_ = nullptr;
    b2BodyDef def;
    def.type = b2_staticBody;
    const Vec3 p = gameObject().position();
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

void Collider::PoseChanged() {
  if (ownBody_) {
    auto weak = weak_from_this();
    engine().physics().Run([weak] {
      auto self = std::static_pointer_cast<Collider>(weak.lock());
      if (!self || !self->ownBody_) return;
      const Vec3 p = self->gameObject().position();
      self->ownBody_->SetTransform(b2Vec2(p.x, p.y), self->gameObject().rotation() / kDegPerRad);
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
    auto place = [&](Vec2 p) { return ToB2(rel + (c.offset + p).Rotated(relRot)); };
    b2PolygonShape poly;
    b2CircleShape circle;
    b2Shape* b2shape = &poly;
    switch (c.shape) {
      case ColliderShape::Circle:
        circle.m_radius = std::max(c.radius, 0.001f);
        circle.m_p = place({0, 0});
        b2shape = &circle;
        break;
      case ColliderShape::Box: {
        const float hx = std::max(c.size.x * 0.5f, 0.001f), hy = std::max(c.size.y * 0.5f, 0.001f);
        const Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        b2Vec2 v[4];
        for (int i = 0; i < 4; ++i) v[i] = place(corners[i]);
        poly.Set(v, 4);
        break;
      }
      case ColliderShape::Capsule: {
        // An octagon stands in for a capsule: one convex fixture, rounded enough
        // that a character slides off edges instead of catching on them.
        const float r = std::max(c.size.x * 0.5f, 0.001f), hy = std::max(c.size.y * 0.5f, r);
        const float k = r * 0.6f;
        const Vec2 pts[8] = {{k, -hy}, {r, -hy + k}, {r, hy - k}, {k, hy}, {-k, hy}, {-r, hy - k}, {-r, -hy + k}, {-k, -hy}};
        b2Vec2 v[8];
        for (int i = 0; i < 8; ++i) v[i] = place(pts[i]);
        poly.Set(v, 8);
        break;
      }
      case ColliderShape::Polygon: {
        const int n = static_cast<int>(std::min<std::size_t>(c.points.size(), b2_maxPolygonVertices));
        b2Vec2 v[b2_maxPolygonVertices];
        for (int i = 0; i < n; ++i) v[i] = place(c.points[static_cast<std::size_t>(i)]);
        if (n < 3) return;
        poly.Set(v, n);
        break;
      }
    }
    b2FixtureDef fd;
    fd.shape = b2shape;
    fd.isSensor = c.trigger_;
    fd.density = c.trigger_ ? 0.0f : c.density;
    fd.friction = c.friction;
    fd.restitution = c.bounciness;
    fd.filter.categoryBits = static_cast<std::uint16_t>(1u << std::clamp(c.layer, 0, 15));
    fd.filter.maskBits = static_cast<std::uint16_t>(c.collidesWith & 0xFFFFu);
    fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
    c.fixture_ = body->CreateFixture(&fd);
    if (c.attachedTo_) c.attachedTo_->ApplyMass();
    c.engine().physics().WakeOverlapping(c.fixture_);
  };
  engine().physics().Run(build);
}

// --- fields for scene data ---------------------------------------------------

void Body::VisitFields(FieldVisitor& v) {
  v.Enum("type", type, {{"dynamic", BodyType::Dynamic}, {"kinematic", BodyType::Kinematic}, {"static", BodyType::Static}});
  v.Field("mass", mass);
  v.Field("gravityScale", gravityScale);
  v.Field("fixedRotation", fixedRotation);
  v.Field("linearDamping", linearDamping);
  v.Field("angularDamping", angularDamping);
  v.Field("bullet", bullet);
}

void Collider::VisitFields(FieldVisitor& v) {
  v.Enum("shape", shape,
         {{"box", ColliderShape::Box}, {"circle", ColliderShape::Circle}, {"polygon", ColliderShape::Polygon},
          {"capsule", ColliderShape::Capsule}});
  v.Field("size", size);
  v.Field("radius", radius);
  v.Field("offset", offset);
  v.Field("points", points);
  v.Field("trigger", trigger_);
  v.Layer("layer", layer);
  LayerMask mask{collidesWith};
  v.Field("collidesWith", mask);
  collidesWith = mask.bits;
  v.Field("friction", friction);
  v.Field("bounciness", bounciness);
  v.Field("density", density);
}

std::optional<FieldProblem> Collider::CheckFields() const {
  if (shape == ColliderShape::Polygon && points.empty()) return FieldProblem{"", "a polygon needs \"points\""};
  if (!points.empty() && (points.size() < 3 || points.size() > 8)) return FieldProblem{"points", "a polygon has 3 to 8 points"};
  return std::nullopt;
}

}  // namespace kick
