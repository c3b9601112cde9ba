#pragma once
/// A button target that opens another scene by name. Stand-in for the menu's
/// own navigation until the shell's buttons exist; then it goes away.
#include <string>
#include <string_view>

#include "platform/component.h"

namespace kick {

class SceneLink : public Component {
 public:
  KICK_COMPONENT(SceneLink);

  /// The scene to open.
  std::string target;

  /// Writes the scene's name to the log and loads it.
  void Open();
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace kick
