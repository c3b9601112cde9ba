#pragma once
/// A sign that something happened ("Saved"): a button's click shows `sign` for
/// `seconds` of real time, then hides it again. Real time, because the match's
/// settings panel is open while the match stands still at time scale 0.
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class GameObject;

class Notice : public Component {
  KICK_COMPONENT(Notice);

 public:
  Ref<GameObject> sign;
  float seconds = 1.2f;

  /// Shows the sign; a second click while it shows starts its time again.
  void ButtonShow();

  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  float left_ = 0;
};

}  // namespace kick
