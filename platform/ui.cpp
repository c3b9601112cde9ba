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
  if (value && info->arg == ArgKind::Float && std::holds_alternative<std::monostate>(a)) a = *value;
  obj->engine().Guard(c, method.c_str(), [&] { info->call(*c, a); });
}

bool Button::CanPress() const { return interactable && isLive(); }

void Button::Press() {
  if (!CanPress()) return;
  if (holders_++ > 0) return;
  for (auto& b : onPress) b.Invoke();
}

void Button::Release(bool click) {
  if (holders_ == 0) return;
  if (--holders_ > 0) return;
  for (auto& b : onRelease) b.Invoke();
  if (click && CanPress())
    for (auto& b : onClick) b.Invoke();
}

void Button::Cancel() {
  if (holders_ == 0) return;
  holders_ = 0;
  for (auto& b : onRelease) b.Invoke();
}

void Button::OnActivityChanged() {
  // A button that goes away under a finger lets go, so a held control never
  // stays stuck down while hidden.
  if (!isLive()) Cancel();
}

float Slider::Clamp(float v) const {
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) {
  v = Clamp(v);
  if (v == value_) return;
  value_ = v;
  for (auto& b : onValueChanged) b.Invoke(value_);
}

void Slider::InitValue(float v) { value_ = Clamp(v); }

float Slider::normalized() const {
  const float span = maxValue - minValue;
  return span == 0 ? 0 : (value_ - minValue) / span;
}

}  // namespace kick
