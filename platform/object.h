#pragma once
/// Scene objects: a name, a tag, an active flag, a place in the hierarchy, a
/// transform, and the components attached to it. The engine owns every object;
/// game code holds `Ref<GameObject>` or a plain reference for the current hook.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace kick {

class Engine;
class Body;
struct CopyRecord;

/// Where a UI element sits on screen, in the 1920x1080 logical pixels of the
/// canvas. `anchor` is a point of the parent's rectangle (0,0 bottom left .. 1,1
/// top right; the screen when there is no UI parent), `offset` moves the element's
/// pivot from there, `size` is its size. With `stretch` the element spans its
/// parent's rectangle, shrunk by `inset` pixels on each side. A root element with
/// `safeArea` is placed in the centred 1920x1080 area that every screen shows
/// instead of the whole screen, so it lines up with the world (a HUD beside world
/// sprites) on tall and wide screens alike.
struct UiLayout {
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 offset{0, 0};
  Vec2 size{100, 100};
  bool stretch = false;
  float inset = 0;
  bool safeArea = false;
  /// A root element laid out in the whole window (backgrounds, dimmers) rather
  /// than in the picture, which stops at 4:3 on windows taller than that.
  bool fullScreen = false;
};

/// The layout's fields for scene data ("ui": {"anchor": [0.5, 1], "size": [400, 100]}).
void VisitLayoutFields(FieldVisitor& v, UiLayout& l);

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(Engine& engine, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  /// Its own active flag.
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every ancestor active.
  bool activeInHierarchy() const;
  void SetActive(bool on);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  /// Re-parents, keeping the world position.
  void SetParent(GameObject* parent);

  /// World position (scene units) and z rotation (degrees, counter-clockwise).
  Vec3 position() const;
  float rotation() const;
  /// Moves the object; an object with a physics body moves its body too.
  void SetPosition(Vec3 p);
  void SetRotation(float degrees);
  /// Turns about its own z axis.
  void Rotate(float degrees) { SetRotation(rotation() + degrees); }
  Vec3 localPosition() const { return local_; }
  float localRotation() const { return localRot_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(float degrees);

  /// The on-screen layout of a UI element; absent on world objects.
  std::optional<UiLayout>& ui() { return ui_; }
  const std::optional<UiLayout>& ui() const { return ui_; }

  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
  /// The first component of type T (or derived from it), or nullptr.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  Ref<T> GetRef() const {
    for (auto& c : components_)
      if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
    return {};
  }
  /// The first component whose scene-data class name is `typeName`.
  Component* FindComponent(std::string_view typeName) const;
  std::shared_ptr<Component> FindComponentShared(std::string_view typeName) const;

  /// Adds a component built in code (tests, engine set-up). Scene data goes
  /// through the registry instead.
  template <class T, class... A>
  T& AddComponent(A&&... args) {
    auto c = Component::Make<T>(std::forward<A>(args)...);
    T& ref = *c;
    std::string type;
    if constexpr (requires { T::kTypeName; })
      type = std::string(T::kTypeName);
    else
      type = typeid(T).name();
    Adopt(std::move(c), std::move(type));
    return ref;
  }
  void Adopt(std::shared_ptr<Component> c, std::string typeName);

  Engine& engine() const { return *engine_; }
  bool pendingRemoval() const { return pendingRemoval_; }
  /// Counts the times the engine handed this object out again as a new copy.
  std::uint32_t incarnation() const { return incarnation_; }
  bool survivesLoads() const;
  Ref<GameObject> ref() { return shared_from_this(); }

  /// The body on this object, if any (kept by the body itself).
  Body* body() const { return body_; }
  /// The body that moves this object's colliders: its own or the nearest ancestor's.
  Body* AttachedBody() const;

 private:
  friend class Engine;
  friend class Body;
  friend class Physics;
  void SetWorldFromBody(Vec2 p, float degrees);
  void TransformChanged();
  void ActivityChanged();

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool pendingRemoval_ = false;
  bool committed_ = false;  // part of the running scene (not a tree being built)
  bool survives_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 local_;
  float localRot_ = 0;
  std::optional<UiLayout> ui_;
  std::vector<std::shared_ptr<Component>> components_;
  Body* body_ = nullptr;
  std::uint32_t incarnation_ = 0;
  /// On the root of a template's copy whose classes allow it: what the copy was
  /// made as, so the engine can keep it when it is removed and hand it out again.
  std::unique_ptr<CopyRecord> copyRecord_;
};

}  // namespace kick
