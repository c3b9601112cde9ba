#pragma once
/// The engine's own components, listed once (engine_components.cpp): the engine
/// registers them like any game class, and an object in scene data names each
/// directly under its shorthand key ("body", "colliders", "sprite", ...), in the
/// order of the list, so a body attaches before the colliders that hang on it.
#include <span>

namespace kick {

class ComponentRegistry;

struct EngineComponent {
  /// The object's key in scene data.
  const char* key;
  /// The class it makes, as registered.
  const char* cls;
  /// The key holds a list of them (colliders) rather than one.
  bool list;
  /// Registers the class.
  void (*registerIn)(ComponentRegistry&);
};

std::span<const EngineComponent> EngineComponents();
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace kick
