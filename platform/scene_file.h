#pragma once
/// Scene files: assets/scenes/<Scene name>.json, one object tree per scene plus
/// templates for copies. The format is documented in docs/scene-format.md.
///
/// A scene is built completely aside before it replaces anything: every object,
/// component, field value, reference and asset is checked first, and the first
/// problem fails the whole load with one message naming the file, the object and
/// the field. A bad scene never loads half.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace kick {

class AssetStore;
class ComponentRegistry;
class Engine;
class GameObject;

/// What the loader builds scenes from, and all it sees of the engine.
struct SceneContext {
  const ComponentRegistry& registry;
  const AssetStore& assets;
  /// An object of the running scene by name, or nullptr: a template copy's
  /// references may name objects already in the scene.
  std::function<GameObject*(std::string_view)> findLive;
  /// A new object of the engine, not yet in its scene.
  std::function<std::shared_ptr<GameObject>(std::string)> newObject;
};

struct BuiltScene {
  Vec2 gravity{0, -9.81f};
  /// Every object in scene order, parents before children.
  std::vector<std::shared_ptr<GameObject>> objects;
};

class SceneLoader {
 public:
  explicit SceneLoader(SceneContext context);
  /// The context of that engine (made in engine.cpp).
  explicit SceneLoader(Engine& engine);
  ~SceneLoader();

  /// Reads and checks the scene `name`; on success it also keeps the scene's
  /// templates for later copies. On failure returns nothing and sets `error`.
  std::optional<BuiltScene> BuildScene(const std::string& name, std::string* error);
  /// Builds a copy of a template of the current scene (root first).
  std::optional<std::vector<std::shared_ptr<GameObject>>> BuildTemplate(const std::string& name, std::string* error);

  /// The same checks on a scene given as text (tests, tools).
  std::optional<BuiltScene> BuildFromText(const std::string& sceneName, const std::string& fileLabel,
                                          const std::string& text, std::string* error);

  static bool IsValidSceneName(const std::string& name);

 private:
  struct Kept;
  SceneContext context_;
  std::string sceneName_;
  std::string fileLabel_;
  std::unique_ptr<Kept> kept_;
  /// Assets already found to be of the kind their field needs ("path|picture").
  std::set<std::string> assetsOfTheirKind_;
};

}  // namespace kick
