#pragma once
/// The five on-screen controls of the match, worked through the same input rules
/// as a person's keyboard: a held key for a run direction, a tap for the others.
#include <array>
#include <string>

#include "platform/input.h"

namespace kick {
class Button;
class Engine;
}  // namespace kick

namespace kick::selfplay {

/// What the person wants from the controls this frame.
struct Intent {
  int run = 0;  // -1 left, 0 stop, +1 right
  bool jump = false;
  bool shoot = false;
  bool push = false;
};

class Controls {
 public:
  /// Finds the controls "MoveLeft", "MoveRight", "Jump", "Shoot" and "Pushing"
  /// of the loaded match and the first key each one lists.
  Controls(Engine& engine, Input& input);

  /// Presses and lets go of keys so that the controls follow `want`. Call once
  /// before each frame. A tap goes down now and comes up before the next frame.
  void Apply(const Intent& want);
  /// Lets go of everything still held.
  void ReleaseAll();

  /// True while the controls are on screen (they disappear while the person's
  /// character is thrown by the opponent's push).
  bool shown() const;

 private:
  enum Index { kLeft, kRight, kJump, kShoot, kPush, kCount };
  void Down(Index i);
  void Up(Index i);

  Engine& engine_;
  Input& input_;
  std::array<Button*, kCount> buttons_{};
  std::array<std::string, kCount> keys_;
  std::array<bool, kCount> down_{};
};

}  // namespace kick::selfplay
