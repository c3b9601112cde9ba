/*
 * Counts left_ down from a click and hides the sign on the frame that uses it up; at zero the
 * countdown is idle.
 */
#include "shell/notice.h"

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

void Notice::VisitFields(FieldVisitor& v) {
  v.Field("sign", sign);
  v.Field("seconds", seconds);
}

void Notice::ButtonShow() {
  GameObject* s = sign.get();
  // Without a sign no countdown starts.
  if (!s) return;
  s->SetActive(true);
  left_ = seconds > 0 ? seconds : 0;
}

void Notice::OnFrame() {
  if (!(left_ > 0)) return;
  left_ -= engine().time().unscaledDeltaTime();
  if (left_ > 0) return;
  left_ = 0;
  if (GameObject* s = sign.get()) s->SetActive(false);
}

}  // namespace kick
