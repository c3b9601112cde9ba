/*
 * Keeps a scene object's place in a tree of parents and children, and passes its changes on to the
 * engine, its components and physics. Only the local pose is stored, so world position and
 * rotation are worked out through the parents on each read, and the world setters convert back the
 * same way. Pose setters end in TransformChanged, which hands the object to physics; a pose coming
 * from a simulated body enters through SetWorldFromBody, which skips that call. Activity is also
 * derived: an object holds its own flag, and a change in the effective state runs down the
 * subtree.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/copy_record.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace kick {

GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  const bool before = activeInHierarchy();
  activeSelf_ = on;
  if (on) engine_->Notify(Engine::Change::MaybeFirstFrame);
  // Under an inactive parent both readings are false, so only the flag changes; the components
  // hear of it later, when the parent is switched on and its ActivityChanged descends to here.
  if (before != activeInHierarchy()) ActivityChanged();
}

void GameObject::ActivityChanged() {
  engine_->Notify(Engine::Change::Reach);
  for (auto& c : components_) c->OnActivityChanged();
  // A child whose own flag is off was inactive before and still is, so its whole subtree is
  // skipped.
  for (GameObject* child : children_)
    if (child->activeSelf_) child->ActivityChanged();
}

bool GameObject::survivesLoads() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o->survives_) return true;
  return false;
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_ || parent == this) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // The world pose must be read while the old parent still applies; the setters at the end turn it
  // into local values under the new one. A null parent makes this object a root.
  const Vec3 world = position();
  const float rot = rotation();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  engine_->Notify(Engine::Change::MaybeFirstFrame);  // a new parent may make this subtree active
  engine_->Notify(Engine::Change::Reach);
  SetPosition(world);
  SetRotation(rot);
}

Vec3 GameObject::position() const {
  if (!parent_) return local_;
  const Vec3 pp = parent_->position();
  // The local offset turns with the parent: with the parent at (10, 0) turned 90 degrees, a local
  // (2, 0) lands at (10, 2).
  const Vec2 off = local_.xy().Rotated(parent_->rotation());
  return {pp.x + off.x, pp.y + off.y, pp.z + local_.z};
}

float GameObject::rotation() const { return parent_ ? parent_->rotation() + localRot_ : localRot_; }

void GameObject::SetPosition(Vec3 p) {
  if (!parent_) {
    local_ = p;
  } else {
    const Vec3 pp = parent_->position();
    const Vec2 off = Vec2(p.x - pp.x, p.y - pp.y).Rotated(-parent_->rotation());
    local_ = {off.x, off.y, p.z - pp.z};
  }
  TransformChanged();
}

void GameObject::SetRotation(float degrees) {
  localRot_ = parent_ ? degrees - parent_->rotation() : degrees;
  TransformChanged();
}

void GameObject::SetLocalPosition(Vec3 p) {
  local_ = p;
  TransformChanged();
}

void GameObject::SetLocalRotation(float degrees) {
  localRot_ = degrees;
  TransformChanged();
}

void GameObject::SetWorldFromBody(Vec2 p, float degrees) {
  // The body is the authority after a step: take its pose without pushing it back.
  if (!parent_) {
    local_ = {p.x, p.y, local_.z};
    localRot_ = degrees;
    return;
  }
  const Vec3 pp = parent_->position();
  const Vec2 off = Vec2(p.x - pp.x, p.y - pp.y).Rotated(-parent_->rotation());
  // The local z is kept, since a body knows only x and y.
  local_ = {off.x, off.y, local_.z};
  localRot_ = degrees - parent_->rotation();
}

void GameObject::TransformChanged() { engine_->physics().TransformChanged(*this); }

Body* GameObject::AttachedBody() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o->body_) return o->body_;
  return nullptr;
}

Component* GameObject::FindComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->typeName() == typeName) return c.get();
  return nullptr;
}

std::shared_ptr<Component> GameObject::FindComponentShared(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->typeName() == typeName) return c;
  return nullptr;
}

void GameObject::Adopt(std::shared_ptr<Component> c, std::string typeName) {
  // The owner goes in before Attach, because bodies and colliders read their object's pose there.
  c->object_ = this;
  c->typeName_ = std::move(typeName);
  components_.push_back(c);
  // Added to a running object (code, tests): it starts life at once, as if loaded.
  if (committed_) {
    engine_->Notify(Engine::Change::ComponentAdded);
    engine_->Notify(Engine::Change::Reach);
    c->Attach();
    engine_->Guard(c.get(), "OnCreate", [&] { c->OnCreate(); });
  }
}

void VisitLayoutFields(FieldVisitor& v, UiLayout& l) {
  v.Field("anchor", l.anchor);
  v.Field("pivot", l.pivot);
  v.Field("offset", l.offset);
  v.Field("size", l.size);
  v.Field("stretch", l.stretch);
  v.Field("inset", l.inset);
  v.Field("safeArea", l.safeArea);
  v.Field("fullScreen", l.fullScreen);
}

}  // namespace kick
