#pragma once
/// The engine: owns the scene's objects and the services the game reaches
/// (time, physics, preferences, audio, log, random, assets, the component
/// registry) and runs the frame loop.
///
/// The order of one frame is written once, on Frame() below; the engine's other
/// rules (ownership, removal, activity, routines) are in docs/architecture.md.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/fields.h"
#include "platform/focus.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/time.h"

namespace kick {

class Physics;
class PrefStore;
class SceneLoader;

struct EngineConfig {
  /// Folder holding scenes/, sprites/, sounds/ ...
  std::filesystem::path assetRoot;
  /// Preference file; empty keeps preferences in memory only (tests).
  std::filesystem::path prefsFile;
  std::uint64_t seed = 0;
  bool seeded = false;
  /// Copy log lines to standard output.
  bool echoLog = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // --- scene system -------------------------------------------------------
  /// Requests a load; it takes effect at the start of the next frame. A later
  /// request in the same frame replaces an earlier one.
  void LoadScene(std::string name);
  /// Loads at once (start-up and tests). Returns false and logs one line when the
  /// scene file is bad; the current scene then stays as it was.
  bool LoadSceneNow(const std::string& name);
  const std::string& activeScene() const { return activeScene_; }
  const std::string& pendingScene() const { return pendingScene_; }

  /// The first active object with this tag, in scene order; nullptr if none.
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  /// The first object of that name, active or not.
  GameObject* Find(std::string_view name) const;

  /// Creates an empty object (code and tests); it gets its hooks like any other.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  /// Copies a template of the current scene at a world position. The copy's
  /// creation hooks run before this returns. Nullptr if there is no such template.
  /// A removed copy made only of reusable classes (ComponentHooks::reusable) is
  /// kept, and comes back as the next copy with its template's values: what a
  /// `Ref` to the removed one names stays removed.
  GameObject* Instantiate(const ObjectTemplate& t, Vec3 position);
  /// Builds a copy of the template and keeps it aside, so that the first
  /// Instantiate of it asks for no memory either (a goal's celebration in a
  /// match that has started). False if there is no such template or its copies
  /// cannot be kept.
  bool KeepReady(const ObjectTemplate& t);
  /// How many copies of that template wait to be handed out (kept ready, or
  /// removed and kept).
  std::size_t readyCopies(std::string_view templateName) const;
  /// Removes the object and its children at the end of the current frame.
  void Remove(GameObject& obj);
  /// Keeps the object (with its children) through scene loads.
  void DontDestroyOnLoad(GameObject& obj);

  /// Whether anyone sees the scene drawn (on by default). A match played with
  /// nothing drawn (self-play, the benchmarks) turns it off: the frame and step
  /// hooks of classes that only set what is drawn are then skipped. Nothing
  /// such a class does reaches the play, so the match is the same frame for frame.
  void SetWatched(bool on);
  bool watched() const { return watched_; }

  void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // --- services -----------------------------------------------------------
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Physics& physics() { return *physics_; }
  PrefStore& prefs() { return *prefs_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  Audio& audio() { return audio_; }
  AssetStore& assets() { return assets_; }
  ComponentRegistry& registry() { return registry_; }
  /// Keyboard and gamepad focus on the UI. Asking for it settles it first (the
  /// focused element may have gone under a panel), which the drawer does too.
  Focus& focus() const { return focus_; }

  // --- the loop -----------------------------------------------------------
  /// Runs one frame of `realSeconds` real time, in this order:
  ///  1. Scene load: a load requested earlier takes effect. The new scene is built
  ///     and checked aside; only if it is sound are the old objects removed (all but
  ///     survivors) and the new ones added; their engine components attach (bodies
  ///     before the colliders that hang on them), then every creation hook runs, so
  ///     a creation hook can look up any object of its scene by tag.
  ///  2. Time: scaled delta = real delta x time scale; scaled time advances by it.
  ///  3. First-frame hooks of components that are on, on an active object, and
  ///     have not had one.
  ///  4. Physics steps, as many as the accumulated scaled time calls for (0.02 s
  ///     each, at most Time::kMaxStepsPerFrame; a longer frame counts in game time
  ///     as only the steps it takes (step 2 is cut to them), so nothing is owed
  ///     and nothing spirals). Each step: first-frame hooks still due, every
  ///     OnPhysicsStep (deltaTime() is the step), the Box2D step, objects take their
  ///     bodies' poses, then the trigger enters and exits collected during the step.
  ///  5. First-frame hooks for anything created or activated during the steps.
  ///  6. Frame hooks (OnFrame), also while the time scale is 0.
  ///  7. Routines whose wait is over, in object and start order.
  ///  8. Removals requested during the frame.
  /// Drawing is the back end's business and happens after Frame() returns; input
  /// arrives between frames (button presses and slider changes call their bound
  /// handlers before the next Frame()).
  void Frame(float realSeconds);

  /// Counts the changes that may change which buttons are live or in a finger's
  /// reach: objects added or removed, activity, components switched or added,
  /// a new parent. The input layer looks again at held controls when it moves.
  std::uint64_t liveChanges() const { return liveChanges_; }

  /// Every object, in scene order (parents before children).
  const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

  /// What objects and components tell the engine when they changed something
  /// its passes depend on; the engine's own bookkeeping stays its own.
  enum class Change {
    /// A component was switched on, or an object activated or given another
    /// parent: a first-frame hook may have become due.
    MaybeFirstFrame,
    /// A component joined a running object: it needs its place in the hook
    /// lists, and its first frame.
    ComponentAdded,
    /// A component that had no routines started one.
    RoutineStarted,
    /// Something that decides whether a control can be reached changed
    /// (activity, an enable flag, a parent): input checks its held sources again.
    Reach,
    /// What the held run controls act on ignored them for a while and heeds
    /// them again (a match's play resumes after a goal): input presses again,
    /// as if just pressed, every held control that acts for as long as it is
    /// held. Taps are not repeated.
    PressHeldAgain,
  };
  void Notify(Change what);
  /// How many times PressHeldAgain was asked for; input compares it.
  std::uint64_t pressAgainRequests() const { return pressAgainRequests_; }

  /// How many components the per-hook lists hold for the next frame (the
  /// frame and the step passes visit only those); for tests and diagnostics.
  struct HookListSizes {
    std::size_t frame = 0;
    std::size_t step = 0;
    std::size_t all = 0;
  };
  HookListSizes hookListSizes();

  /// Runs `fn`, logging instead of propagating what it throws, so that one broken
  /// hook or handler never takes the game down. A template rather than a
  /// std::function, so that a hook called every step or every trigger event never
  /// allocates for its capture.
  template <class F>
  void Guard(const Component* c, const char* what, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      LogHookError(c, what, e.what());
    }
  }

 private:
  void ApplyPendingLoad();
  void RunFirstFrameHooks();
  void RunPhysicsSteps();
  void RunFrameHooks();
  void RunRoutines();
  void RunRoutinesFrom(std::size_t from, std::size_t count);
  /// `keepCopies` false (a scene going away) destroys every removed copy.
  void RunRemovals(bool keepCopies = true);
  void DestroyObject(const std::shared_ptr<GameObject>& obj);
  void DestroyAllExceptSurvivors();
  /// Adds a fully built object tree to the scene (used by the loader).
  void Commit(std::vector<std::shared_ptr<GameObject>> tree);
  /// Attaches and creates the objects from objects_[first] on, just added.
  void CommitFrom(std::size_t first);

  // Kept copies (engine_copies.cpp).
  /// Records a freshly built copy if every class in it allows reuse.
  void RecordCopy(const std::string& templateName, const std::vector<std::shared_ptr<GameObject>>& tree);
  /// A removed copy still as it was made: same objects, parents, children and
  /// components, a root of its own.
  bool AsMade(const GameObject& root) const;
  /// Sets a removed copy aside (its engine state is torn down already).
  void KeepCopy(GameObject& root);
  /// Puts a kept copy of the template back as a new one in the scene, or nullptr.
  GameObject* TakeKeptCopy(std::string_view templateName, Vec3 position);
  void DropKeptCopies();
  template <class F>
  void ForEachLiveComponent(F&& f, std::size_t from = 0, std::size_t count = static_cast<std::size_t>(-1));
  void LogHookError(const Component* c, const char* what, const char* error);

  // Per-hook lists: the components whose class has an OnFrame / OnPhysicsStep
  // and every component (routines), in scene order, rebuilt only when objects or
  // components come or go. A pass walks its list instead of every component.
  struct HookEntry {
    GameObject* object;
    Component* component;
    std::size_t objectIndex;
  };
  void RefreshHookLists();
  template <class F>
  void ForEachListed(const std::vector<HookEntry>& list, F&& f);
  void ReleaseGraveyard();

  EngineConfig config_;
  Time time_;
  Log log_;
  Random random_;
  AssetStore assets_;
  ComponentRegistry registry_;
  Audio audio_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<SceneLoader> loader_;
  mutable Focus focus_;

  std::vector<std::shared_ptr<GameObject>> objects_;
  std::string activeScene_;
  std::string pendingScene_;
  bool loadPending_ = false;
  bool removalsPending_ = false;
  bool quit_ = false;
  bool watched_ = true;
  double stepAccumulator_ = 0;

  std::vector<HookEntry> frameList_, stepList_, allList_;
  bool hookListsDirty_ = true;
  /// The components that had routines when it was made, in scene order; made
  /// again after the hook lists, or when a component without routines starts one.
  std::vector<HookEntry> routineList_;
  bool routineListDirty_ = true;
  /// Something changed that may make a first-frame hook due (a component added or
  /// switched on, an object activated or moved); without it the scan finds nothing.
  bool firstFrameScan_ = true;
  std::uint64_t liveChanges_ = 0;
  std::uint64_t pressAgainRequests_ = 0;
  /// Counts removal sweeps, so a pass notices one that happened inside a hook.
  std::uint64_t removalSweeps_ = 0;
  /// While a pass runs, objects removed inside a hook (a scene loaded at once)
  /// wait here until that hook has returned.
  int passDepth_ = 0;
  std::vector<std::shared_ptr<GameObject>> graveyard_;
  /// The roots of removed copies waiting to be handed out again, by template.
  std::vector<std::pair<std::string, std::vector<GameObject*>>> keptCopies_;
  /// Storage a removal reuses, so removing asks for no memory once it has room.
  std::vector<GameObject*> removeStack_;
  std::vector<std::shared_ptr<GameObject>> removeScratch_, doomedScratch_;
};

}  // namespace kick
