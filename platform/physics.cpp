// The world: stepping, contact bookkeeping, trigger delivery and the queries.
// A body and its mass are physics_body.cpp's, a collider and its fixture
// physics_collider.cpp's, the value checks physics_checks.cpp's.
#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics_internal.h"

namespace kick {

using namespace physics_internal;

namespace {

bool Live(const GameObject& o) { return !o.pendingRemoval() && o.activeInHierarchy(); }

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
      if (!(enter ? raw->hooks().triggerEnter : raw->hooks().triggerExit)) continue;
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

}  // namespace kick
