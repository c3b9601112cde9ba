#include "platform/engine.h"

#include <algorithm>

#include "platform/copy_record.h"
#include "platform/engine_components.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scene_file.h"

namespace kick {

namespace {
// Routines alive at once in one size class, and objects removed in one frame,
// that a scene in play is expected to stay within (more only ask for memory).
constexpr std::size_t kRoutineFramesReady = 16;
constexpr std::size_t kRemovalRoom = 32;
}  // namespace

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seeded ? config_.seed : std::random_device{}()),
      assets_(config_.assetRoot) {
  log_.SetEcho(config_.echoLog);
  prefs_ = std::make_unique<PrefStore>(config_.prefsFile, [this](std::string_view l) { log_.Line(l); });
  physics_ = std::make_unique<Physics>(*this);
  loader_ = std::make_unique<SceneLoader>(*this);
  // The engine's own components go through the registry like the game's, so
  // scene data and dumps treat every component the same way.
  RegisterEngineComponents(registry_);
}

void Engine::Notify(Change what) {
  switch (what) {
    case Change::ComponentAdded:
      hookListsDirty_ = true;
      firstFrameScan_ = true;
      break;
    case Change::MaybeFirstFrame:
      firstFrameScan_ = true;
      break;
    case Change::RoutineStarted:
      routineListDirty_ = true;
      break;
    case Change::Reach:
      ++liveChanges_;
      break;
    case Change::PressHeldAgain:
      ++pressAgainRequests_;
      break;
  }
}

void Engine::SetWatched(bool on) {
  if (watched_ == on) return;
  watched_ = on;
  hookListsDirty_ = true;
}

Engine::HookListSizes Engine::hookListSizes() {
  RefreshHookLists();
  return {frameList_.size(), stepList_.size(), allList_.size()};
}

// The loader sees only what it builds scenes from: the registry, the assets,
// the running scene's objects by name, and a way to make objects of this engine.
SceneLoader::SceneLoader(Engine& engine)
    : SceneLoader(SceneContext{
          engine.registry(),
          engine.assets(),
          [&engine](std::string_view name) { return engine.Find(name); },
          [&engine](std::string name) { return std::make_shared<GameObject>(engine, std::move(name)); },
      }) {}

Engine::~Engine() {
  // Tear the scene down while the physics world still exists, children first.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
    for (auto c = (*it)->components_.rbegin(); c != (*it)->components_.rend(); ++c) (*c)->Detach();
  objects_.clear();
  DropKeptCopies();
}

// --- scene system -----------------------------------------------------------

void Engine::LoadScene(std::string name) {
  pendingScene_ = std::move(name);
  loadPending_ = true;
}

bool Engine::LoadSceneNow(const std::string& name) {
  std::string error;
  auto tree = loader_->BuildScene(name, &error);
  if (!tree) {
    log_.Line(error);
    return false;
  }
  DestroyAllExceptSurvivors();
  activeScene_ = name;
  physics_->SetGravity(tree->gravity);
  Commit(std::move(tree->objects));
  return true;
}

void Engine::ApplyPendingLoad() {
  if (!loadPending_) return;
  loadPending_ = false;
  const std::string name = std::exchange(pendingScene_, {});
  LoadSceneNow(name);
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->tag_ == tag && !o->pendingRemoval_ && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->tag_ == tag && !o->pendingRemoval_ && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

GameObject* Engine::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->name_ == name && !o->pendingRemoval_) return o.get();
  return nullptr;
}

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
  auto obj = std::make_shared<GameObject>(*this, std::move(name));
  obj->committed_ = true;
  hookListsDirty_ = true;
  ++liveChanges_;
  firstFrameScan_ = true;
  if (parent) {
    obj->parent_ = parent;
    parent->children_.push_back(obj.get());
    // Keep scene order "parents before children": insert after the parent's subtree.
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& o) { return o.get() == parent; });
    if (it != objects_.end()) {
      ++it;
      while (it != objects_.end()) {
        bool inside = false;
        for (GameObject* p = (*it)->parent_; p; p = p->parent_)
          if (p == parent) inside = true;
        if (!inside) break;
        ++it;
      }
      objects_.insert(it, obj);
      return *obj;
    }
  }
  objects_.push_back(obj);
  return *obj;
}

void Engine::Commit(std::vector<std::shared_ptr<GameObject>> tree) {
  const std::size_t first = objects_.size();
  for (auto& o : tree) objects_.push_back(std::move(o));
  CommitFrom(first);
}

void Engine::CommitFrom(std::size_t first) {
  hookListsDirty_ = true;
  ++liveChanges_;
  firstFrameScan_ = true;
  // What a frame in play may need from here on is asked for now: routine
  // frames, and room for the removal sweep's lists.
  Routine::promise_type::KeepFramesReady(kRoutineFramesReady);
  const std::size_t room = objects_.size() + kRemovalRoom;
  if (objects_.capacity() < objects_.size() + 1) objects_.reserve(room);
  if (removeScratch_.capacity() < objects_.size() + 1) removeScratch_.reserve(room);
  doomedScratch_.reserve(kRemovalRoom);
  removeStack_.reserve(kRemovalRoom);
  for (std::size_t i = first; i < objects_.size(); ++i) {
    objects_[i]->committed_ = true;
    // Room for a routine or two now, so that starting one in play asks for none.
    for (auto& c : objects_[i]->components_)
      if (c->routines_.capacity() == 0) c->routines_.reserve(Component::kRoutineRoom);
  }
  const std::size_t last = objects_.size();
  // Engine state first (bodies before the colliders of their children), so that a
  // creation hook already finds a working physics body.
  for (std::size_t i = first; i < last; ++i) {
    auto obj = objects_[i];
    for (std::size_t c = 0; c < obj->components_.size(); ++c) obj->components_[c]->Attach();
  }
  for (std::size_t i = first; i < last && i < objects_.size(); ++i) {
    auto obj = objects_[i];
    for (std::size_t c = 0; c < obj->components_.size(); ++c) {
      auto comp = obj->components_[c];
      if (obj->pendingRemoval_) break;
      Guard(comp.get(), "OnCreate", [&] { comp->OnCreate(); });
    }
  }
}

void Engine::Remove(GameObject& obj) {
  std::vector<GameObject*>& stack = removeStack_;
  stack.clear();
  stack.push_back(&obj);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->pendingRemoval_ = true;
    for (GameObject* c : o->children_) stack.push_back(c);
  }
  removalsPending_ = true;
  ++liveChanges_;
}

void Engine::DontDestroyOnLoad(GameObject& obj) {
  // Only whole trees survive: a survivor hanging under a parent that goes away
  // would lose its parent, so it becomes a root of its own.
  if (obj.parent_) obj.SetParent(nullptr);
  obj.survives_ = true;
}

void Engine::DestroyAllExceptSurvivors() {
  for (auto& o : objects_)
    if (!o->survivesLoads()) o->pendingRemoval_ = true;
  RunRemovals(false);
  DropKeptCopies();
  physics_->ClearEvents();
}

void Engine::RunRemovals(bool keepCopies) {
  removalsPending_ = false;
  hookListsDirty_ = true;
  ++liveChanges_;
  ++removalSweeps_;
  // Children come after parents in scene order, so walking backwards tears
  // colliders down before the bodies they hang on.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
    GameObject& o = **it;
    if (!o.pendingRemoval_) continue;
    for (auto c = o.components_.rbegin(); c != o.components_.rend(); ++c) (*c)->Detach();
  }
  // A copy kept for reuse leaves the scene like the others, but its objects go
  // into its record instead of being destroyed. Not while a hook may still be
  // running on it: it could come back before that hook returns.
  if (keepCopies && passDepth_ == 0)
    for (auto& o : objects_)
      if (o->pendingRemoval_ && o->copyRecord_ && AsMade(*o))
        for (auto& n : o->copyRecord_->nodes) n.object->committed_ = false;
  // The scratch vectors are swapped out while in use, in case a destructor
  // below removes something in turn.
  std::vector<std::shared_ptr<GameObject>> doomed, kept;
  doomed.swap(doomedScratch_);
  kept.swap(removeScratch_);
  kept.clear();
  kept.reserve(objects_.size());
  for (auto& o : objects_) {
    if (!o->pendingRemoval_) {
      kept.push_back(o);
    } else if (!o->committed_) {
      GameObject* root = o.get();
      while (root->parent_) root = root->parent_;
      root->copyRecord_->kept.push_back(o);
      if (root == o.get()) KeepCopy(*root);
    } else {
      doomed.push_back(o);
    }
  }
  objects_.swap(kept);
  kept.clear();
  removeScratch_.swap(kept);
  for (auto& o : doomed) {
    if (o->parent_ && !o->parent_->pendingRemoval_) {
      auto& sib = o->parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), o.get()), sib.end());
    }
    o->parent_ = nullptr;
    o->children_.clear();
  }
  if (passDepth_ > 0) {
    // A hook of one of these may still be running: it goes when the hook returns.
    graveyard_.insert(graveyard_.end(), doomed.begin(), doomed.end());
    doomed.clear();
    doomedScratch_.swap(doomed);
    return;
  }
  // Components (and the routines they own) go before their objects, so that a
  // component's destructor never sees a half-destroyed object.
  for (auto& o : doomed) o->components_.clear();
  doomed.clear();
  doomedScratch_.swap(doomed);
}

void Engine::ReleaseGraveyard() {
  auto doomed = std::move(graveyard_);
  graveyard_.clear();
  for (auto& o : doomed) o->components_.clear();
}

// --- the loop ---------------------------------------------------------------

void Engine::LogHookError(const Component* c, const char* what, const char* error) {
  std::string line = "Error in ";
  line += c ? c->typeName() : std::string("engine");
  if (c) line += " on \"" + c->gameObject().name() + "\"";
  line += std::string(" (") + what + "): " + error;
  log_.Line(line);
}

// The full walk over every object: the first-frame pass (which runs only when
// something may have become due) and the rest of a pass after a hook removed
// objects under it.
template <class F>
void Engine::ForEachLiveComponent(F&& f, std::size_t from, std::size_t count) {
  const std::size_t n = std::min(count, objects_.size());
  for (std::size_t i = from; i < n && i < objects_.size(); ++i) {
    auto obj = objects_[i];
    if (obj->pendingRemoval_ || !obj->activeInHierarchy()) continue;
    for (std::size_t k = 0; k < obj->components_.size(); ++k) {
      auto comp = obj->components_[k];
      if (!comp->enabled_ || obj->pendingRemoval_) continue;
      f(*comp);
    }
  }
}

void Engine::RefreshHookLists() {
  if (!hookListsDirty_) return;
  hookListsDirty_ = false;
  routineListDirty_ = true;
  frameList_.clear();
  stepList_.clear();
  allList_.clear();
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* obj = objects_[i].get();
    for (auto& comp : obj->components_) {
      const HookEntry e{obj, comp.get(), i};
      const bool skipped = !watched_ && comp->hooks_.drawingOnly;
      if (comp->hooks_.frame && !skipped) frameList_.push_back(e);
      if (comp->hooks_.step && !skipped) stepList_.push_back(e);
      allList_.push_back(e);
    }
  }
  // Room for a few more, so that a copy placed in play (a goal's celebration)
  // does not grow the lists.
  for (auto* list : {&frameList_, &stepList_, &allList_})
    if (list->capacity() < list->size() + kRemovalRoom / 4) list->reserve(list->size() + kRemovalRoom);
  if (routineList_.capacity() < allList_.size() + kRemovalRoom / 4) routineList_.reserve(allList_.size() + kRemovalRoom);
}

// Visits the live components of `list` as the full walk would: an object's
// activity is read once, before its first component, and a component's removal
// before each of its hooks. Components and objects added by a hook have had no
// first frame, so they get no frame or step hook in that pass either way.
template <class F>
void Engine::ForEachListed(const std::vector<HookEntry>& list, F&& f) {
  const std::uint64_t sweeps = removalSweeps_;
  const std::size_t n = objects_.size();
  const GameObject* current = nullptr;
  bool live = false;
  ++passDepth_;
  for (std::size_t j = 0; j < list.size(); ++j) {
    const HookEntry e = list[j];
    if (e.object != current) {
      current = e.object;
      live = !e.object->pendingRemoval_ && e.object->activeInHierarchy();
    }
    if (!live || !e.component->enabled_ || e.object->pendingRemoval_) continue;
    f(*e.component);
    if (removalSweeps_ != sweeps) {
      // A hook loaded a scene: the list is stale; go on over what is left of
      // the scene, from the next object on, as the full walk does.
      --passDepth_;
      if (passDepth_ == 0) ReleaseGraveyard();
      ForEachLiveComponent(f, e.objectIndex + 1, n);
      return;
    }
  }
  --passDepth_;
}

void Engine::RunFirstFrameHooks() {
  if (!firstFrameScan_) return;
  firstFrameScan_ = false;
  ForEachLiveComponent([this](Component& c) {
    if (c.firstFrameDone_) return;
    c.firstFrameDone_ = true;
    Guard(&c, "OnFirstFrame", [&] { c.OnFirstFrame(); });
  });
}

void Engine::RunPhysicsSteps() {
  stepAccumulator_ += time_.delta_;
  int steps = 0;
  while (stepAccumulator_ + Time::kEpsilon >= Time::kFixedStep) {
    if (steps == Time::kMaxStepsPerFrame) {
      stepAccumulator_ = 0;  // a stall: drop the backlog rather than spiral
      break;
    }
    stepAccumulator_ -= Time::kFixedStep;
    ++steps;
    RunFirstFrameHooks();
    time_.inPhysicsStep_ = true;
    RefreshHookLists();
    ForEachListed(stepList_, [this](Component& c) {
      if (c.firstFrameDone_) Guard(&c, "OnPhysicsStep", [&] { c.OnPhysicsStep(); });
    });
    physics_->Step(Time::kFixedStep);
    physics_->DeliverTriggers();
    time_.inPhysicsStep_ = false;
  }
}

void Engine::RunFrameHooks() {
  RefreshHookLists();
  ForEachListed(frameList_, [this](Component& c) {
    if (c.firstFrameDone_) Guard(&c, "OnFrame", [&] { c.OnFrame(); });
  });
}

void Engine::RunRoutines() {
  // Only components with routines are held (and so kept alive while one runs).
  RefreshHookLists();
  if (routineListDirty_) {
    routineListDirty_ = false;
    routineList_.clear();
    for (const HookEntry& e : allList_)
      if (!e.component->routines_.empty()) routineList_.push_back(e);
  }
  // A routine started during this pass is not due before the next frame, so a
  // component that starts its first one now can wait for the next list.
  const std::uint64_t sweeps = removalSweeps_;
  const std::size_t n = objects_.size();
  for (std::size_t j = 0; j < routineList_.size(); ++j) {
    const HookEntry e = routineList_[j];
    if (e.component->routines_.empty() || e.object->pendingRemoval_) continue;
    auto obj = e.object->shared_from_this();
    auto comp = e.component->shared_from_this();
    auto& rs = comp->routines_;
    for (std::size_t r = 0; r < rs.size(); ++r) {
      if (obj->pendingRemoval_) break;
      if (rs[r].Due(time_)) Guard(comp.get(), "routine", [&] { rs[r].Resume(); });
    }
    rs.erase(std::remove_if(rs.begin(), rs.end(), [](const Routine& r) { return r.done(); }), rs.end());
    if (removalSweeps_ != sweeps) {
      RunRoutinesFrom(e.objectIndex + 1, n);
      return;
    }
  }
}

void Engine::RunRoutinesFrom(std::size_t from, std::size_t count) {
  const std::size_t n = std::min(count, objects_.size());
  for (std::size_t i = from; i < n && i < objects_.size(); ++i) {
    auto obj = objects_[i];
    if (obj->pendingRemoval_) continue;
    for (std::size_t k = 0; k < obj->components_.size(); ++k) {
      auto comp = obj->components_[k];
      auto& rs = comp->routines_;
      for (std::size_t r = 0; r < rs.size(); ++r) {
        if (obj->pendingRemoval_) break;
        if (rs[r].Due(time_)) Guard(comp.get(), "routine", [&] { rs[r].Resume(); });
      }
      rs.erase(std::remove_if(rs.begin(), rs.end(), [](const Routine& r) { return r.done(); }), rs.end());
    }
  }
}

void Engine::Frame(float realSeconds) {
  if (realSeconds < 0) realSeconds = 0;
  ++time_.frame_;
  ApplyPendingLoad();
  time_.unscaledDelta_ = realSeconds;
  time_.delta_ = realSeconds * time_.timeScale_;
  // Game time never runs ahead of the physics: a frame longer than the steps
  // one frame may take (a stall, a slow machine) advances the clock, and so the
  // routines' waits, only by the steps it takes.
  const double room = Time::kMaxStepsPerFrame * static_cast<double>(Time::kFixedStep) - stepAccumulator_;
  if (time_.delta_ > room) time_.delta_ = static_cast<float>(std::max(room, 0.0));
  time_.now_ += time_.delta_;
  RunFirstFrameHooks();
  RunPhysicsSteps();
  RunFirstFrameHooks();
  RunFrameHooks();
  RunRoutines();
  if (removalsPending_) RunRemovals();
  // The focus notices a panel that closed or a button that went away in this
  // frame, not only when it is next asked, so a panel opened again later
  // starts on its main action.
  focus_.Settle(*this);
}

}  // namespace kick
