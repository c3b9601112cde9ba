#pragma once
/// Switches on one of its scene's alternative backgrounds at random, with equal
/// chances, every time the scene opens.
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class GameObject;

class Background : public Component {
  KICK_COMPONENT(Background);

 public:
  /// Authored switched off; the ones switched on in data stay on and take no part.
  std::vector<Ref<GameObject>> arrayOfBackgrounds;

  void OnFirstFrame() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace kick
