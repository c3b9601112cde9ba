#pragma once
/// Looking up the match's objects by tag, for the first-frame hooks.
#include <string_view>

#include "platform/engine.h"
#include "platform/handle.h"
#include "platform/object.h"

namespace kick {

/// The first active object carrying `tag`, or an empty reference when the scene has none.
inline Ref<GameObject> FindTagged(Engine& engine, std::string_view tag) {
  GameObject* o = engine.FindWithTag(tag);
  return o ? o->ref() : Ref<GameObject>{};
}

}  // namespace kick
