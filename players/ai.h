#pragma once
/// The computer's character. For now it only carries the flags the ball writes;
/// its decision rules come with the opponent itself.
#include <string_view>

#include "platform/component.h"

namespace kick {

class AI : public Component {
 public:
  KICK_COMPONENT(AI);

  /// True while the ball touches the opponent's shooting reach (set by the ball).
  bool canShootAI = false;
  /// True while the ball is in the zone above the opponent where it jumps for a header.
  bool canHead = false;
};

}  // namespace kick
