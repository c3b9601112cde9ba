#pragma once
/// The engine's drawable and interactive components: world sprites, UI images,
/// text labels, buttons and sliders, and the bindings through which buttons and
/// sliders call game handlers named in scene data.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/focus.h"
#include "platform/handle.h"
#include "platform/layout.h"
#include "platform/math.h"
#include "platform/registry.h"

namespace kick {

class GameObject;

/// A call of a game handler bound in scene data:
/// {"object": "Player", "component": "Player", "method": "Move", "arg": 1}.
struct HandlerBinding {
  Ref<GameObject> target;
  std::string component;
  std::string method;
  HandlerArg arg;
  const HandlerInfo* info = nullptr;
  /// Calls the handler if its object and component still exist. `value` is what a
  /// slider passes to a handler that takes a float and has no argument of its own.
  void Invoke(std::optional<float> value = std::nullopt) const;
};

/// A picture in the world, centred on its object, `size` scene units large.
class SpriteRenderer : public Component {
 public:
  KICK_COMPONENT(SpriteRenderer);
  static constexpr bool kReusable = true;
  void VisitFields(FieldVisitor& v) override;
  /// Also keeps room for a longer picture path, so that showing another
  /// picture on a kept copy (a banner swapped in) asks for no memory.
  void Renew() override {
    offset = {0, 0};
    turn = 0;
    if (sprite.path.capacity() < kPathRoom) sprite.path.reserve(kPathRoom);
  }
  static constexpr std::size_t kPathRoom = 63;
  Sprite sprite;
  Vec2 size{1, 1};
  /// Higher orders are drawn over lower ones; equal orders keep scene order.
  int order = 0;
  Color color;
  bool flipX = false;
  /// A backdrop: drawn as much larger than `size` (in its proportions, about its
  /// object's position) as it takes to cover all the world the window shows, so
  /// no screen shape sees past its edges. Never drawn smaller than `size`.
  bool coverScreen = false;
  /// Drawing state that animation sets each frame, never scene data: the
  /// picture is drawn `offset` units from its object's position (world axes)
  /// and turned `turn` degrees further (counter-clockwise), with no effect on
  /// the object, its body or its colliders.
  Vec2 offset{0, 0};
  float turn = 0;
};

/// A picture on screen in its object's UI rectangle, fitted as `fit` says. With
/// no sprite it is a flat rectangle of `color` (panels, dimmers) filling it.
class Image : public Component {
 public:
  KICK_COMPONENT(Image);
  static constexpr bool kUiElement = true;
  void VisitFields(FieldVisitor& v) override;
  /// Refuses preserveAspect together with a fit it contradicts.
  std::optional<FieldProblem> CheckFields() const override;
  Sprite sprite;
  Color color;
  /// Whatever the fit, the picture is never drawn outside the rectangle, and
  /// pointers find the element by the whole rectangle.
  ImageFit fit = ImageFit::Stretch;
  /// The older way of asking for fit "contain"; scenes written with it still load.
  bool preserveAspect = false;
  /// The fit the picture is drawn with: `fit`, or contain where preserveAspect asks.
  ImageFit shownFit() const { return preserveAspect && fit == ImageFit::Stretch ? ImageFit::Contain : fit; }
};

enum class TextAlign { Left, Center, Right };

/// A text label in its object's UI rectangle.
class Text : public Component {
 public:
  KICK_COMPONENT(Text);
  static constexpr bool kUiElement = true;
  void VisitFields(FieldVisitor& v) override;
  const std::string& text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }
  /// Logical pixels (the canvas is 1080 high).
  float fontSize = 48;
  Color color;
  TextAlign align = TextAlign::Center;
  bool bold = false;
  /// A dark outline keeps text readable on any background; 0 turns it off.
  float outline = 0;

 private:
  std::string text_;
};

/// A pressable UI element. A press starts when the first pointer (finger, mouse,
/// key or gamepad button) goes down on it and ends when the last one lets go;
/// a click is a release while still over the button.
class Button : public Component {
 public:
  KICK_COMPONENT(Button);
  static constexpr bool kUiElement = true;
  void VisitFields(FieldVisitor& v) override;
  /// Refuses a hit margin that is negative or not a number.
  std::optional<FieldProblem> CheckFields() const override;
  std::vector<HandlerBinding> onPress, onRelease, onClick;
  /// SDL key names ("Space", "Left", "A") and game-controller button names
  /// ("a", "start", "dpleft") that press this button as a finger would.
  std::vector<std::string> keys;
  std::vector<std::string> gamepadButtons;
  bool interactable = true;
  /// Clicked by the platform when the game loses focus or goes to the
  /// background (a match's pause button), if a finger could reach it then.
  bool pressOnFocusLoss = false;
  /// Buttons of one scene with the same group exclude each other (run left and
  /// run right): a new press in the group lets go of the others first, and
  /// letting go of it presses again the newest other one still held.
  std::string group;
  /// Canvas pixels added to each side (x left and right, y below and above)
  /// of the rectangle in which pointers find the button; the picture keeps
  /// its own rectangle. Two neighbours' areas can so meet across a gap.
  Vec2 hitMargin{0, 0};
  /// Where pointers find the button, given its UI rectangle.
  Rect HitRect(const Rect& uiRect) const { return uiRect.Grown(hitMargin.x, hitMargin.y); }
  /// Keyboard and gamepad focus (platform/focus.h).
  FocusFields focus;

  /// One more pointer holds the button. Ignored when it cannot be pressed.
  void Press();
  /// One pointer lets go; `click` when it let go over the button.
  void Release(bool click);
  /// Lets go of every pointer without clicking (the button went away under them).
  void Cancel();
  bool pressed() const { return holders_ > 0; }
  bool CanPress() const;
  /// Counts the times the button let go by itself, so a holder can tell that
  /// the press it made is over.
  std::uint32_t cancels() const { return cancels_; }

  void OnActivityChanged() override;

 private:
  int holders_ = 0;
  std::uint32_t cancels_ = 0;
};

/// A horizontal slider; its value stays within [minValue, maxValue].
class Slider : public Component {
 public:
  KICK_COMPONENT(Slider);
  static constexpr bool kUiElement = true;
  void VisitFields(FieldVisitor& v) override;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  std::vector<HandlerBinding> onValueChanged;
  Sprite track, fill, knob;
  /// How far one key or d-pad press moves a focused slider; 0: a tenth of the range.
  float step = 0;
  FocusFields focus;

  float value() const { return value_; }
  /// Clamps, and raises the value-changed handlers when the value changes.
  void SetValue(float v);
  void Attach() override;
  /// Where the value sits between the ends, 0..1.
  float normalized() const;
  void SetNormalized(float t) { SetValue(minValue + (maxValue - minValue) * t); }

 private:
  float Clamp(float v) const;
  float value_ = 0;
};

}  // namespace kick
