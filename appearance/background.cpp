#include "appearance/background.h"

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/random.h"

namespace kick {

void Background::VisitFields(FieldVisitor& v) { v.Field("arrayOfBackgrounds", arrayOfBackgrounds); }

void Background::OnFirstFrame() {
  GameObject* chosen = nullptr;
  float lowest = 0;
  for (const Ref<GameObject>& r : arrayOfBackgrounds) {
    GameObject* o = r.get();
    // A list entry that names no object (its object went away) is no candidate.
    if (!o || o->activeSelf()) continue;
    const float draw = engine().random().Value();
    if (!chosen || draw < lowest) {
      chosen = o;
      lowest = draw;
    }
  }
  if (chosen) chosen->SetActive(true);
}

}  // namespace kick
