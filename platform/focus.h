#pragma once
/// Keyboard and gamepad focus on the UI, written once for every scene, as
/// desktop and console UIs do it:
///  - buttons and sliders are focusable unless their scene data says otherwise
///    (a match's run and shoot controls are driven by their own keys instead);
///  - only what a finger could reach at its centre takes the focus, so a panel
///    laid over a screen owns the focus while it is open. When the focused
///    element goes under a panel, the panel's first element (`focusFirst`, else
///    its first in scene order) takes over; when the panel goes, the covered one
///    gets the focus back;
///  - a screen starts on the element marked `focusFirst` (its main action);
///  - Up, Down, Left, Right (keys, d-pad, left stick) go to the nearest focusable
///    element that way, or to the neighbour named in scene data; Tab and
///    Shift+Tab go through the elements in reading order, round and round;
///  - Return, Space and the pad's A press the focused button as a finger would;
///    Left and Right step a focused slider instead of leaving it;
///  - a key or pad button that some reachable button lists goes to that button,
///    never to the focus (Escape stays each screen's back button, and a match's
///    arrows stay its run keys).
/// A pointer going down hides the highlight until the next key or pad button.
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/layout.h"

namespace kick {

class Button;
class Engine;
class FieldVisitor;
class GameObject;
class Slider;

/// The focus settings a button or a slider carries in scene data.
struct FocusFields {
  bool focusable = true;
  /// Where the focus starts on this screen or panel.
  bool focusFirst = false;
  /// Neighbours where the nearest element that way is the wrong one.
  Ref<GameObject> up, down, left, right;
  void Visit(FieldVisitor& v);
};

enum class FocusMove { None, Up, Down, Left, Right, Next, Previous, Press };

/// What a key or pad button means to the focus. `gamepad`: a game-controller
/// button name ("dpup", "a"); else an SDL key name ("Tab", "Return").
FocusMove FocusMoveFor(std::string_view name, bool gamepad, bool shift);

class Focus {
 public:
  /// The focused element of the current screen, picked again when the last one
  /// went away or under a panel; nullptr when nothing can take the focus.
  GameObject* Current(const Engine& engine, const Screen& screen);
  /// Whether the highlight is shown (hidden after a pointer press).
  bool shown() const { return shown_; }
  /// Picks the focus again if the focused element went away or under a panel,
  /// on the screen last asked about; the engine calls it after every frame.
  /// Without a focus (a live match) it costs nothing.
  void Settle(const Engine& engine);

  /// A key or pad button that no reachable button lists went down. Moves the
  /// focus or steps a slider; returns the button to press for a press.
  Button* Take(const Engine& engine, const Screen& screen, std::string_view name, bool gamepad, bool shift);
  /// A pointer went down: the player is tapping, so the highlight goes.
  void PointerUsed() { shown_ = false; }
  /// Moves the focus to `o` (tests, and a scene that wants it elsewhere).
  void Set(GameObject& o);

 private:
  struct Entry {
    GameObject* object = nullptr;
    Rect rect;
    const FocusFields* fields = nullptr;
    Slider* slider = nullptr;
  };
  void Gather(const Engine& engine, const Screen& screen);
  /// Whether `o` could take the focus now (what Gather asks of each element).
  static const FocusFields* Takes(const Engine& engine, const Screen& screen, GameObject& o, Slider** slider);
  const Entry* Find(const GameObject* o) const;
  const Entry* Toward(const Entry& from, FocusMove m) const;
  const Entry* Cycle(const Entry& from, bool forward);

  Ref<GameObject> current_;
  /// The element that went under a panel, to go back to when the panel closes.
  Ref<GameObject> covered_;
  bool shown_ = true;
  Screen screen_;
  /// Reused between calls, so a frame that asks for the focus asks for no memory.
  std::vector<Entry> entries_;
  std::vector<const Entry*> order_;
};

}  // namespace kick
