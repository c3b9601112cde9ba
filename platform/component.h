#pragma once
/// The base of every component: the game's script components and the engine's own
/// (bodies, colliders, sprites, UI elements, sound sources).
///
/// Lifecycle (all on the main thread; where each hook falls in a frame is written
/// on Engine::Frame):
///  - OnCreate: once, right after creation. For a loaded scene, after every object
///    of the scene exists, so it may look others up by tag.
///  - OnFirstFrame: once, before the component's first OnFrame or OnPhysicsStep, in
///    the first frame in which its object is active and the component is on.
///  - OnPhysicsStep: every fixed step (0.02 s of scaled time) while active and on.
///  - OnTriggerEnter / OnTriggerExit: after the step in which an overlap involving a
///    trigger began or ended, to every component of the collider's object and of its
///    body's object, switched-off ones included.
///  - OnFrame: every frame while active and on, also while the time scale is 0.
/// Removal is deferred to the end of the frame; a component pending removal gets
/// no further hooks. Routines started by a component die with it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fields.h"
#include "platform/routine.h"

/// Names a component class for scene data, dumps and the registry, from the class
/// name itself, so the name in data can never drift from the class:
///   class Ball : public Component {
///     KICK_COMPONENT(Ball);
///     ...
/// The registry refuses to build a class whose KICK_COMPONENT names another.
#define KICK_COMPONENT(Class)                           \
 public:                                                \
  [[maybe_unused]] static constexpr std::string_view kTypeName = #Class; \
  using ComponentSelf = Class

namespace kick {

class Engine;
class GameObject;

/// Which of the per-step and per-event hooks a component's class overrides, so
/// the engine's frame passes and the trigger delivery visit only the components
/// that have work to do. A component made without its class known counts as
/// having every hook, which is only slower.
struct ComponentHooks {
  bool frame = true;
  bool step = true;
  bool triggerEnter = true;
  bool triggerExit = true;
  /// The class sets up all it keeps besides its fields in OnCreate and
  /// OnFirstFrame (it says so with `static constexpr bool kReusable = true`), so
  /// a removed copy of a template made only of such classes can be handed out
  /// again with its fields put back.
  bool reusable = false;
  /// The class only sets what is drawn (`static constexpr bool kDrawingOnly =
  /// true`): its frame and step hooks are left out while nobody watches.
  bool drawingOnly = false;
};

class Component;
template <class T>
constexpr ComponentHooks HooksOf();

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  virtual void OnCreate() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnPhysicsStep() {}
  /// `other` is the other collider's object; its tag selects what to do.
  virtual void OnTriggerEnter(GameObject& /*other*/) {}
  virtual void OnTriggerExit(GameObject& /*other*/) {}

  /// Names every editor-set field once; used to load scene data and to dump it.
  virtual void VisitFields(FieldVisitor& /*v*/) {}
  /// Checks what the fields cannot check one by one, after they are loaded
  /// (a polygon's points, a sound without a clip). Runs before Attach.
  virtual std::optional<FieldProblem> CheckFields() const { return std::nullopt; }
  /// Builds this component's own engine state after its fields are loaded
  /// (a collider creates its fixture, ...). Game components leave it alone.
  virtual void Attach() {}
  /// Tears engine state down before the component goes away.
  virtual void Detach() {}
  /// Called when its object's effective activity changes.
  virtual void OnActivityChanged() {}
  /// A reusable class (see ComponentHooks::reusable) puts back here what it
  /// keeps besides its fields, when the engine hands a kept copy out again;
  /// its fields are back already, OnCreate follows.
  virtual void Renew() {}

  /// The class name used in scene data ("GameController", "Text", ...).
  const std::string& typeName() const { return typeName_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  /// Active object, component on, not pending removal.
  bool isLive() const;

  GameObject& gameObject() const { return *object_; }
  Engine& engine() const;

  /// Starts a routine owned by this component; it runs now up to its first wait.
  void StartRoutine(Routine r);
  std::size_t routineCount() const { return routines_.size(); }
  /// Routines a component runs at once, at most, as a rule: the room the engine
  /// gives each one when it joins a scene, so starting one in play asks for none.
  static constexpr std::size_t kRoutineRoom = 4;

  /// Makes a component of class T that knows which hooks its class has.
  template <class T, class... A>
  static std::shared_ptr<T> Make(A&&... args) {
    auto c = std::make_shared<T>(std::forward<A>(args)...);
    static_cast<Component&>(*c).hooks_ = HooksOf<T>();
    return c;
  }
  const ComponentHooks& hooks() const { return hooks_; }
  /// Counts the times the engine handed this component out again in a new copy.
  std::uint32_t incarnation() const { return incarnation_; }

  template <class T>
  Ref<T> ref() {
    return std::static_pointer_cast<T>(shared_from_this());
  }

 protected:
  bool hasObject() const { return object_ != nullptr; }
  /// Convenience for game code: the engine's log.
  void LogLine(std::string_view text) const;

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool firstFrameDone_ = false;
  ComponentHooks hooks_;
  std::vector<Routine> routines_;
  std::uint32_t incarnation_ = 0;
};

/// The hooks class T overrides, found from its type alone, the same on every
/// compiler: `&T::OnFrame` names a member of T (or of a class between it and
/// Component) exactly when one of them declares the hook. A hook T declares
/// out of reach (private) counts as there.
template <class T>
constexpr ComponentHooks HooksOf() {
  static_assert(std::is_base_of_v<Component, T>);
  ComponentHooks h;
  if constexpr (requires { &T::OnFrame; })
    h.frame = !std::is_same_v<decltype(&T::OnFrame), decltype(&Component::OnFrame)>;
  if constexpr (requires { &T::OnPhysicsStep; })
    h.step = !std::is_same_v<decltype(&T::OnPhysicsStep), decltype(&Component::OnPhysicsStep)>;
  if constexpr (requires { &T::OnTriggerEnter; })
    h.triggerEnter = !std::is_same_v<decltype(&T::OnTriggerEnter), decltype(&Component::OnTriggerEnter)>;
  if constexpr (requires { &T::OnTriggerExit; })
    h.triggerExit = !std::is_same_v<decltype(&T::OnTriggerExit), decltype(&Component::OnTriggerExit)>;
  if constexpr (requires { T::kReusable; }) h.reusable = T::kReusable;
  if constexpr (requires { T::kDrawingOnly; }) h.drawingOnly = T::kDrawingOnly;
  return h;
}

}  // namespace kick
