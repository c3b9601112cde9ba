/*
 * Ties the drawable and interactive components to their scene-data fields and turns presses and
 * slider moves into calls of bound handlers. A button counts its holders: the first press and the
 * last release run handlers, while those in between only change the count. Slider values from data
 * and from callers pass the same clamp, but only a caller's change notifies handlers. Both go
 * through HandlerBinding, which finds its target afresh on every call.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

void HandlerBinding::Invoke(std::optional<float> value) const {
  GameObject* obj = target.get();
  if (!obj || !info) return;
  Component* c = obj->FindComponent(component);
  if (!c) return;
  HandlerArg a = arg;
  // The binding's own argument wins: with arg 1 in the data, a slider sending 0.4 still calls the
  // handler with 1.
  if (value && info->arg == ArgKind::Float && std::holds_alternative<std::monostate>(a)) a = *value;
  obj->engine().Guard(c, method.c_str(), [&] { info->call(*c, a); });
}

void SpriteRenderer::VisitFields(FieldVisitor& v) {
  v.Field("image", sprite);
  v.Field("size", size);
  v.Field("order", order);
  v.Field("color", color);
  v.Field("flipX", flipX);
  v.Field("coverScreen", coverScreen);
}

void Image::VisitFields(FieldVisitor& v) {
  v.Field("sprite", sprite);
  v.Field("color", color);
  v.Enum("fit", fit, {{"stretch", ImageFit::Stretch}, {"contain", ImageFit::Contain}, {"cover", ImageFit::Cover}});
  v.Field("preserveAspect", preserveAspect);
}

std::optional<FieldProblem> Image::CheckFields() const {
  if (preserveAspect && fit == ImageFit::Cover)
    return FieldProblem{"preserveAspect", "preserveAspect means fit \"contain\", but fit is \"cover\"; give fit alone"};
  return std::nullopt;
}

void Text::VisitFields(FieldVisitor& v) {
  v.Field("text", text_);
  v.Field("size", fontSize);
  v.Field("color", color);
  v.Enum("align", align, {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}});
  v.Field("bold", bold);
  v.Field("outline", outline);
}

void Button::VisitFields(FieldVisitor& v) {
  v.Field("onClick", onClick);
  v.Field("onPress", onPress);
  v.Field("onRelease", onRelease);
  v.Field("keys", keys);
  v.Field("gamepad", gamepadButtons);
  v.Field("interactable", interactable);
  v.Field("pressOnFocusLoss", pressOnFocusLoss);
  v.Field("group", group);
  v.Field("hitMargin", hitMargin);
  focus.Visit(v);
}

std::optional<FieldProblem> Button::CheckFields() const {
  // Negated because NaN fails every comparison; positive infinity passes them and needs the finite
  // test.
  if (!(hitMargin.x >= 0 && hitMargin.y >= 0 && std::isfinite(hitMargin.x) && std::isfinite(hitMargin.y)))
    return FieldProblem{"hitMargin", "a hit margin is two sizes in canvas pixels, 0 or more"};
  return std::nullopt;
}

void Slider::VisitFields(FieldVisitor& v) {
  v.Field("min", minValue);
  v.Field("max", maxValue);
  v.Field("wholeNumbers", wholeNumbers);
  v.Field("value", value_);
  v.Field("onValueChanged", onValueChanged, BindingValue::SliderValue);
  v.Field("track", track);
  v.Field("fill", fill);
  v.Field("knob", knob);
  v.Field("step", step);
  focus.Visit(v);
}

void Slider::Attach() {
  // Data may leave the value out or put it outside the ends; a slider always
  // shows a value it could be dragged to.
  value_ = Clamp(value_);
}

bool Button::CanPress() const { return interactable && isLive(); }

void Button::Press() {
  if (!CanPress()) return;
  // Two fingers take the count from 0 to 2, and onPress runs only for the first.
  if (holders_++ > 0) return;
  for (auto& b : onPress) b.Invoke();
}

void Button::Release(bool click) {
  // After a Cancel the fingers still down have nothing left to release.
  if (holders_ == 0) return;
  if (--holders_ > 0) return;
  for (auto& b : onRelease) b.Invoke();
  // Asked again because a release handler may have just disabled or hidden the button; onRelease
  // runs regardless.
  if (click && CanPress())
    for (auto& b : onClick) b.Invoke();
}

void Button::Cancel() {
  if (holders_ == 0) return;
  // Cleared before the handlers run, so a Cancel reached again from one of them returns at once.
  holders_ = 0;
  ++cancels_;
  for (auto& b : onRelease) b.Invoke();
}

void Button::OnActivityChanged() {
  // A button that goes away under a finger lets go, so a held control never
  // stays stuck down while hidden.
  if (!isLive()) Cancel();
}

float Slider::Clamp(float v) const {
  // The ends may be given in either order, but std::clamp needs the lower one first.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) {
  v = Clamp(v);
  // Compared after clamping, so dragging on past an end raises nothing.
  if (v == value_) return;
  value_ = v;
  for (auto& b : onValueChanged) b.Invoke(value_);
}


float Slider::normalized() const {
  const float span = maxValue - minValue;
  // Equal ends would divide by zero. Swapped ends work: from 10 to 0, a value of 7.5 gives -2.5 /
  // -10 = 0.25.
  return span == 0 ? 0 : (value_ - minValue) / span;
}

}  // namespace kick
