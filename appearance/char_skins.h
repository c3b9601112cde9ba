#pragma once
/// Dresses both characters of the match in the chosen skins, once, at the
/// match's first frame.
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class SpriteRenderer;

class CharSkins : public Component {
  KICK_COMPONENT(CharSkins);

 public:
  Ref<SpriteRenderer> skinLeft;
  Ref<SpriteRenderer> skinRight;

  void OnFirstFrame() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace kick
