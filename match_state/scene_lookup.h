#pragma once
/// Looking up the match's objects by tag, for the first-frame hooks (the match
/// and the characters alike).
#include <string_view>

#include "platform/engine.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace kick {

/// The first active object carrying `tag`, or an empty reference when the scene has none.
inline Ref<GameObject> FindTagged(Engine& engine, std::string_view tag) {
  GameObject* o = engine.FindWithTag(tag);
  return o ? o->ref() : Ref<GameObject>{};
}

/// The physics body of a scene object; a scene without it is broken, which the
/// engine reports for the hook that found out instead of going on.
inline Body& BodyOf(const Ref<GameObject>& obj) {
  Body* b = obj->body();
  if (!b) throw MissingReference("object \"" + obj->name() + "\" has no physics body");
  return *b;
}

}  // namespace kick
