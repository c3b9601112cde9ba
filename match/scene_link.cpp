/*
 * Logs and loads the scene named in its data; an empty target does nothing.
 */
#include "match/scene_link.h"

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

void SceneLink::VisitFields(FieldVisitor& v) { v.Field("target", target); }

void SceneLink::Open() {
  if (target.empty()) return;
  LogLine(target);
  engine().LoadScene(target);
}

}  // namespace kick
