// Kept copies: a removed copy of a template, made only of classes that allow it,
// is set aside instead of destroyed and handed out again as the next copy, with
// its template's values put back. Building a copy from the template's data asks
// for dozens of allocations; handing one out again asks for none.
#include <algorithm>

#include "platform/copy_record.h"
#include "platform/engine.h"
#include "platform/scene_file.h"

namespace kick {

GameObject* Engine::Instantiate(const ObjectTemplate& t, Vec3 position) {
  if (GameObject* kept = TakeKeptCopy(t.name, position)) return kept;
  std::string error;
  auto tree = loader_->BuildTemplate(t.name, &error);
  if (!tree) {
    log_.Line(error);
    return nullptr;
  }
  GameObject* root = tree->front().get();
  root->local_ = position;
  root->localRot_ = 0;
  RecordCopy(t.name, *tree);
  Commit(std::move(*tree));
  return root;
}

void Engine::RecordCopy(const std::string& templateName, const std::vector<std::shared_ptr<GameObject>>& tree) {
  if (tree.empty()) return;
  for (const auto& o : tree)
    for (const auto& c : o->components_)
      if (!c->hooks_.reusable) return;
  auto r = std::make_unique<CopyRecord>();
  r->templateName = templateName;
  r->nodes.reserve(tree.size());
  for (const auto& o : tree) {
    CopyRecord::Node n;
    n.object = o.get();
    for (std::size_t p = 0; p < r->nodes.size(); ++p)
      if (r->nodes[p].object == o->parent_) n.parent = static_cast<int>(p);
    // A tree lists parents first; one that does not cannot be put back.
    if (o != tree.front() && n.parent < 0) return;
    n.tag = o->tag_;
    n.active = o->activeSelf_;
    n.ui = o->ui_;
    n.local = o->local_;
    n.rotation = o->localRot_;
    n.children = o->children_;
    for (const auto& c : o->components_) {
      n.components.push_back(c.get());
      r->enabled.push_back(c->enabled_ ? 1 : 0);
      r->tapes.emplace_back().Record(*c);
    }
    r->nodes.push_back(std::move(n));
  }
  r->kept.reserve(tree.size());
  tree.front()->copyRecord_ = std::move(r);
}

bool Engine::AsMade(const GameObject& root) const {
  const CopyRecord& r = *root.copyRecord_;
  if (root.parent_ || root.survives_) return false;
  // Parents come before their children, and each parent's list of children is
  // checked before any child is looked at, so a child destroyed earlier is
  // noticed before its pointer would be followed.
  for (const CopyRecord::Node& n : r.nodes) {
    const GameObject& o = *n.object;
    const GameObject* parent = n.parent < 0 ? nullptr : r.nodes[static_cast<std::size_t>(n.parent)].object;
    if (!o.pendingRemoval_ || o.parent_ != parent || o.children_ != n.children) return false;
    if (o.components_.size() != n.components.size()) return false;
    for (std::size_t i = 0; i < n.components.size(); ++i)
      if (o.components_[i].get() != n.components[i]) return false;
  }
  return true;
}

void Engine::KeepCopy(GameObject& root) {
  for (const CopyRecord::Node& n : root.copyRecord_->nodes) {
    GameObject& o = *n.object;
    // References to the removed copy must stay empty once it is back.
    ++o.incarnation_;
    for (auto& c : o.components_) {
      ++c->incarnation_;
      c->routines_.clear();
      c->firstFrameDone_ = false;
    }
  }
  auto it = std::find_if(keptCopies_.begin(), keptCopies_.end(),
                         [&](const auto& k) { return k.first == root.copyRecord_->templateName; });
  if (it == keptCopies_.end()) {
    keptCopies_.emplace_back(root.copyRecord_->templateName, std::vector<GameObject*>{});
    it = keptCopies_.end() - 1;
  }
  it->second.push_back(&root);
}

GameObject* Engine::TakeKeptCopy(std::string_view templateName, Vec3 position) {
  auto it = std::find_if(keptCopies_.begin(), keptCopies_.end(), [&](const auto& k) { return k.first == templateName; });
  if (it == keptCopies_.end() || it->second.empty()) return nullptr;
  GameObject* root = it->second.back();
  it->second.pop_back();
  CopyRecord& r = *root->copyRecord_;
  const std::size_t first = objects_.size();
  std::size_t k = 0;
  for (const CopyRecord::Node& n : r.nodes) {
    GameObject& o = *n.object;
    o.tag_ = n.tag;
    o.activeSelf_ = n.active;
    o.ui_ = n.ui;
    o.local_ = n.local;
    o.localRot_ = n.rotation;
    o.pendingRemoval_ = false;
    o.parent_ = n.parent < 0 ? nullptr : r.nodes[static_cast<std::size_t>(n.parent)].object;
    for (auto& c : o.components_) {
      c->enabled_ = r.enabled[k] != 0;
      r.tapes[k].Restore(*c);
      c->Renew();
      ++k;
    }
    objects_.push_back(o.shared_from_this());
  }
  r.kept.clear();
  root->local_ = position;
  root->localRot_ = 0;
  CommitFrom(first);
  return root;
}

bool Engine::KeepReady(const ObjectTemplate& t) {
  std::string error;
  auto tree = t.empty() ? std::nullopt : loader_->BuildTemplate(t.name, &error);
  // A template that cannot be built says so when it is asked for, as before.
  if (!tree) return false;
  RecordCopy(t.name, *tree);
  GameObject& root = *tree->front();
  if (!root.copyRecord_) return false;
  // As if it had been in the scene and removed: it waits with the others. Its
  // components get their room for routines and what Renew keeps now.
  for (auto& o : *tree) {
    o->pendingRemoval_ = true;
    for (auto& c : o->components_) {
      c->routines_.reserve(Component::kRoutineRoom);
      c->Renew();
    }
    root.copyRecord_->kept.push_back(o);
  }
  KeepCopy(root);
  return true;
}

std::size_t Engine::readyCopies(std::string_view templateName) const {
  for (const auto& k : keptCopies_)
    if (k.first == templateName) return k.second.size();
  return 0;
}

void Engine::DropKeptCopies() {
  for (auto& [name, roots] : keptCopies_)
    for (GameObject* root : roots) {
      // The record owns the copy's objects, the root owns the record: take the
      // objects out first. Their engine state was torn down when they were removed.
      auto objects = std::move(root->copyRecord_->kept);
      for (auto& o : objects) o->components_.clear();
    }
  keptCopies_.clear();
}

}  // namespace kick
