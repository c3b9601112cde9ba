#pragma once
/// The person's character. For now it only carries the contact flags that the
/// ball and the head sensor write; movement and the on-screen controls come with
/// the character itself.
#include <string_view>

#include "platform/component.h"

namespace kick {

class Player : public Component {
 public:
  KICK_COMPONENT(Player);

  /// True while the ball is inside the character's shooting reach (set by the ball).
  bool canShoot = false;
  /// True while the character is off the ground; the head sensor only strikes then.
  bool canHead = false;
};

}  // namespace kick
