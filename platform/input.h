#pragma once
/// From pointers, keys and gamepad buttons to button presses, without SDL, so
/// that the back ends, the script runner and the tests share one set of rules:
///  - every finger (and the mouse) is its own pointer: one thumb can hold "run
///    right" while the other taps "jump";
///  - a pointer going down reaches the topmost UI element under it; an element
///    with an image blocks what lies beneath, and graphics inside a button or a
///    slider count as part of that control; a button's `hitMargin` widens the
///    area in which pointers find it;
///  - letting go over the same button is a click; a slider follows the pointer
///    that grabbed it until it lets go;
///  - a finger that slides off a control that acts on release (a run button)
///    keeps it until it lands on another control or lifts: onto another such
///    control it takes that one, onto any other it lets go and presses nothing.
///    A finger that slides off any other control lets it go;
///  - a key or gamepad button presses every live button that lists it and that a
///    finger could reach at its centre, and lets go of exactly those when it
///    comes up; repeats are ignored;
///  - every source (key, pad button, stick direction, finger) holds its controls
///    for as long as it is down: a control that goes away (hidden, switched off,
///    covered by a panel) lets go, and when it comes back while the source is
///    still down it is pressed again, as if the source had just gone down;
///  - when the engine is asked to (Engine::Change::PressHeldAgain: a match's
///    play resumes after a goal, whose pause ignored presses), every held
///    control that acts for as long as it is held lets go and is pressed again
///    by the sources holding it; a tap control (a jump) is not repeated;
///  - buttons of one `group` exclude each other: the newest source wins, the
///    others let go, and when it comes up the newest one still down presses its
///    button again;
///  - losing focus clicks the buttons the scene marks for it, by the same reach;
///  - a key or gamepad button that no reachable button lists goes to the
///    keyboard and gamepad focus (platform/focus.h).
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
  void SetScreen(const Screen& s) {
    if (!(s.pixelWidth == screen_.pixelWidth && s.pixelHeight == screen_.pixelHeight)) screenChanged_ = true;
    screen_ = s;
  }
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
  /// The left stick's vertical position, -1 (up) ..1; acts as dpup / dpdown.
  void GamepadStickY(Engine& engine, std::int64_t pad, float value);
  /// A controller went away: everything it held lets go (no click).
  void GamepadRemoved(std::int64_t pad);

  /// Lets go of everything without clicking (the window lost focus).
  void CancelAll();
  /// The game lost focus or went to the background: lets go of everything
  /// without clicking, then clicks every live button marked `pressOnFocusLoss`
  /// that a finger could reach, by the same rule as keys (a pause button under
  /// the open pause panel is not pressed again).
  void FocusLost(Engine& engine);

  /// Presses again what held sources reach now and lets go of what they no
  /// longer do: a control shown, switched on or uncovered since the last look.
  /// Every event does it too; the back ends call it once a frame after their
  /// events, so a control that comes back with no event in between is found.
  /// Cheap when nothing is held or nothing changed. It also presses the held
  /// run controls again when the engine was asked to since the last look.
  void Refresh(Engine& engine);

  /// Buttons and sliders held by pointers right now (tests).
  std::size_t pointersHolding() const;

 private:
  /// One press a source made; over once the button let go by itself.
  struct Press {
    Ref<Button> button;
    std::uint32_t cancels = 0;
  };
  /// Something held down: a key, a pad button or stick direction, or a pointer.
  struct Source {
    bool live = false;
    bool pointer = false;
    bool gamepad = false;
    std::string name;   // "key:space", "pad:3:a", "pad:3:stick:dpleft"; empty for a pointer
    std::string match;  // what buttons list: "space", "a", "dpleft"
    PointerId id;
    /// When it went down (a pointer: when it took its control); the newest wins a group.
    std::uint64_t since = 0;
    Ref<Button> claim;  // a pointer's control
    Ref<Slider> slider;  // a pointer's slider
    /// Keys and pads: every button listing it, live or not, as of `targetsAt`.
    std::vector<Ref<Button>> targets;
    std::uint64_t targetsAt = 0;
    std::vector<Press> pressing;
  };
  /// Whether a finger could reach `b` at its centre (always, for a button
  /// outside the UI).
  bool Reachable(const Engine& engine, const Button& b) const;
  Source* FindSource(std::string_view name);
  Source* FindPointer(PointerId id);
  Source& NewSource();
  void FindTargets(Engine& engine, Source& s);
  void SourceDown(Engine& engine, std::string_view source, std::string_view name, bool gamepad);
  void SourceUp(Engine* engine, std::string_view source, bool click);
  /// Ends a source: it lets go of what it pressed (clicking those it is over,
  /// when `click`), before any other source is looked at again.
  void EndSource(Source& s, bool click, const Vec2* over);
  /// Makes every source press what it reaches now, by the rules above.
  void Resolve(Engine& engine);
  /// What Refresh compares to tell that a held control may have come or gone.
  std::uint64_t HeldState() const;
  /// `prefix` + lower-cased `name`, in a buffer that keeps its storage.
  std::string_view SourceName(std::string_view prefix, std::string_view name);
  void Forget(const std::string& prefix);
  void DragTo(Slider& s, float nx, float ny);

  Screen screen_;
  /// Sources held down; free slots are reused with their storage.
  std::vector<Source> sources_;
  std::uint64_t clock_ = 0;
  std::string sourceName_;
  std::map<std::int64_t, int> stick_, stickY_;
  /// What the last look saw: the engine's change count and the held state.
  std::uint64_t seenChanges_ = ~std::uint64_t{0};
  std::uint64_t seenState_ = 0;
  std::uint64_t seenPressAgain_ = 0;
  bool screenChanged_ = false;
  /// Scratch lists of Resolve, kept for their storage.
  struct Want {
    std::size_t source;
    Ref<Button> button;
    bool wanted;
  };
  struct Winner {
    const std::string* group;
    const Button* button;
    std::uint64_t since;
  };
  std::vector<Want> wants_;
  std::vector<Winner> winners_;
  std::vector<Ref<Button>> letGo_;
};

}  // namespace kick
