/*
 * A constant table of component classes drives both public functions: one returns a view of it,
 * the other calls each row's function pointer, in table order, to register that class.
 */
#include "platform/engine_components.h"

#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace kick {

namespace {

template <class T>
void RegisterOne(ComponentRegistry& registry) {
  registry.Register<T>();
}

template <class T>
constexpr EngineComponent Of(const char* key, bool list) {
  // Only the pointer of kTypeName is kept, not its length, so the name has to end in a null
  // character.
  return {key, T::kTypeName.data(), list, &RegisterOne<T>};
}

constexpr EngineComponent kComponents[] = {
    Of<Body>("body", false),     Of<Collider>("colliders", true), Of<SpriteRenderer>("sprite", false),
    Of<Image>("image", false),   Of<Text>("text", false),         Of<Button>("button", false),
    Of<Slider>("slider", false), Of<SoundSource>("sound", false),
};

}  // namespace

std::span<const EngineComponent> EngineComponents() { return kComponents; }

void RegisterEngineComponents(ComponentRegistry& registry) {
  for (const EngineComponent& c : kComponents) c.registerIn(registry);
}

}  // namespace kick
