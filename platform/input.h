#pragma once
/// From pointers, keys and gamepad buttons to button presses, without SDL, so
/// that the back ends, the script runner and the tests share one set of rules:
///  - every finger (and the mouse) is its own pointer: one thumb can hold "run
///    right" while the other taps "jump";
///  - a pointer going down reaches the topmost UI element under it; an element
///    with an image blocks what lies beneath, and graphics inside a button or a
///    slider count as part of that control;
///  - letting go over the same button is a click; a slider follows the pointer
///    that grabbed it until it lets go;
///  - a key or gamepad button presses every live button that lists it and that a
///    finger could reach at its centre, and lets go of exactly those when it
///    comes up; repeats are ignored;
///  - losing focus clicks the buttons the scene marks for it, by the same reach.
#include <cstdint>
#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/layout.h"

namespace kick {

class Button;
class Engine;
class GameObject;
class Slider;

/// One pointer: the mouse, or one finger of one touch device.
struct PointerId {
  std::int64_t device = 0;
  std::int64_t finger = 0;
  auto operator<=>(const PointerId&) const = default;
};

/// Pointer devices that are not SDL touch devices; SDL's own touch ids are
/// small non-negative numbers (or -1 for touches made up from the mouse).
inline constexpr std::int64_t kMouseDevice = INT64_MIN;
inline constexpr std::int64_t kScriptTouchDevice = INT64_MIN + 1;

/// What a pointer at a point reaches.
struct PointerHit {
  GameObject* object = nullptr;  // the element hit (the control, or what blocked)
  Button* button = nullptr;
  Slider* slider = nullptr;
};

/// The rectangle in which a slider takes pointers: its own, widened by half its
/// height each side and made as tall as its knob, and never less tall than a
/// thumb's target, so the knob is easy to catch at either end and on a phone.
Rect SliderHitRect(const Rect& sliderRect);
/// Where along a slider a canvas point lies, 0..1.
float SliderFraction(const Rect& sliderRect, Vec2 p);

/// The topmost live UI element under a canvas point, in reverse draw order.
PointerHit HitTest(const Engine& engine, const Screen& screen, Vec2 canvasPoint);

/// Which way a stick points (-1, 0, 1), with hysteresis: it takes a push past
/// kStickPress to turn a direction on and a return inside kStickRelease to turn
/// it off, so a thumb resting near the edge does not chatter.
inline constexpr float kStickPress = 0.5f;
inline constexpr float kStickRelease = 0.35f;
int StickDirection(float value, int previous);

class Input {
 public:
  Input();
  void SetScreen(const Screen& s) { screen_ = s; }
  const Screen& screen() const { return screen_; }

  /// Pointer positions are fractions of the window, 0..1, y down.
  void PointerDown(Engine& engine, PointerId id, float nx, float ny);
  void PointerMove(Engine& engine, PointerId id, float nx, float ny);
  void PointerUp(Engine& engine, PointerId id, float nx, float ny);

  /// SDL key names ("Left", "Space", "A"); matched without regard to case.
  void KeyDown(Engine& engine, std::string_view key);
  void KeyUp(Engine& engine, std::string_view key);

  /// Game-controller button names as SDL spells them ("a", "start", "dpleft").
  void GamepadButton(Engine& engine, std::int64_t pad, std::string_view name, bool down);
  /// The left stick's horizontal position, -1..1; acts as dpleft / dpright.
  void GamepadStickX(Engine& engine, std::int64_t pad, float value);
  /// A controller went away: everything it held lets go (no click).
  void GamepadRemoved(std::int64_t pad);

  /// Lets go of everything without clicking (the window lost focus).
  void CancelAll();
  /// The game lost focus or went to the background: lets go of everything
  /// without clicking, then clicks every live button marked `pressOnFocusLoss`
  /// that a finger could reach, by the same rule as keys (a pause button under
  /// the open pause panel is not pressed again).
  void FocusLost(Engine& engine);

  /// Buttons and sliders held by pointers right now (tests).
  std::size_t pointersHolding() const { return pointers_.size(); }

 private:
  struct Grab {
    Ref<Button> button;
    Ref<Slider> slider;
  };
  /// Whether a finger could reach `b` at its centre (always, for a button
  /// outside the UI).
  bool Reachable(const Engine& engine, const Button& b) const;
  struct Held {
    std::string source;  // "key:space", "pad:3:a"
    std::vector<Ref<Button>> buttons;  // what the source pressed
    bool live = false;
  };
  Held* FindHeld(std::string_view source);
  void SourceDown(Engine& engine, std::string_view source, std::string_view name, bool gamepad);
  void SourceUp(std::string_view source, bool click);
  /// `prefix` + lower-cased `name`, in a buffer that keeps its storage.
  std::string_view SourceName(std::string_view prefix, std::string_view name);
  void Forget(const std::string& prefix);
  void DragTo(Slider& s, float nx, float ny);
  /// Drops grabs whose button let go by itself (it went inactive under the finger).
  void Prune();

  Screen screen_;
  std::map<PointerId, Grab> pointers_;
  /// Key and gamepad sources held down; free slots are reused with their storage.
  std::vector<Held> held_;
  std::string sourceName_;
  std::map<std::int64_t, int> stick_;
};

}  // namespace kick
