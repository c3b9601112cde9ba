#include "platform/input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

Button* LiveButton(const GameObject& o) {
  auto* b = o.GetComponent<Button>();
  return b && b->isLive() ? b : nullptr;
}

Slider* LiveSlider(const GameObject& o) {
  auto* s = o.GetComponent<Slider>();
  return s && s->isLive() ? s : nullptr;
}

/// A control that does something for as long as it is held (it acts on release).
bool IsHoldControl(const Button& b) { return !b.onRelease.empty(); }

bool BlocksPointers(const GameObject& o) {
  auto* im = o.GetComponent<Image>();
  return im && im->enabled();
}

}  // namespace

// Never less tall than a thumb's target: 44 points on a phone 390 points high,
// where the canvas is 1080 logical pixels high.
constexpr float kThumbTarget = 126;

Rect SliderHitRect(const Rect& r) { return r.Grown(r.h / 2, std::max(r.h / 4, (kThumbTarget - r.h) / 2)); }

float SliderFraction(const Rect& r, Vec2 p) {
  if (!(r.w > 0)) return 0;
  return std::clamp((p.x - r.x) / r.w, 0.0f, 1.0f);
}

PointerHit HitTest(const Engine& engine, const Screen& screen, Vec2 p) {
  const auto& objs = engine.objects();
  for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
    const GameObject& o = **it;
    if (!o.ui() || o.pendingRemoval() || !o.activeInHierarchy()) continue;
    const Rect r = UiRect(o, screen);
    Button* b = LiveButton(o);
    Slider* s = LiveSlider(o);
    const bool inside = s ? SliderHitRect(r).Contains(p) : r.Contains(p);
    if (!inside) continue;
    if (b) return {&**it, b, nullptr};
    if (s) return {&**it, nullptr, s};
    if (!BlocksPointers(o)) continue;  // labels and layout groups let pointers through
    // An icon or a label background inside a control is part of that control.
    for (GameObject* up = o.parent(); up && up->ui(); up = up->parent()) {
      if (Button* pb = LiveButton(*up)) return {up, pb, nullptr};
      if (Slider* ps = LiveSlider(*up)) return {up, nullptr, ps};
    }
    return {&**it, nullptr, nullptr};
  }
  return {};
}

int StickDirection(float value, int previous) {
  if (std::isnan(value)) return 0;
  if (value >= kStickPress) return 1;
  if (value <= -kStickPress) return -1;
  if (previous > 0 && value > kStickRelease) return 1;
  if (previous < 0 && value < -kStickRelease) return -1;
  return 0;
}

void Input::Prune() {
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    const bool buttonGone = !it->second.slider && (!it->second.button || !it->second.button.get()->pressed());
    const bool sliderGone = it->second.slider && !it->second.slider.get();
    it = buttonGone || sliderGone ? pointers_.erase(it) : std::next(it);
  }
  for (auto& h : held_)
    std::erase_if(h.buttons, [](const Ref<Button>& b) { return !b.get() || !b.get()->pressed(); });
}

void Input::PointerDown(Engine& engine, PointerId id, float nx, float ny) {
  Prune();
  // A pointer that went down twice without coming up (a lost event) lets go
  // of what it held first, without a click: nobody lifted a finger over it.
  if (auto it = pointers_.find(id); it != pointers_.end()) {
    const Grab old = it->second;
    pointers_.erase(it);
    if (Button* b = old.button.get()) b->Release(false);
  }
  const Vec2 p = screen_.NormalizedToCanvas(nx, ny);
  const PointerHit hit = HitTest(engine, screen_, p);
  if (hit.button && hit.button->CanPress()) {
    pointers_[id] = {hit.button->ref<Button>(), {}};
    hit.button->Press();
  } else if (hit.slider) {
    pointers_[id] = {{}, hit.slider->ref<Slider>()};
    DragTo(*hit.slider, nx, ny);
  }
}

void Input::PointerMove(Engine& engine, PointerId id, float nx, float ny) {
  Prune();
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Slider* s = it->second.slider.get();
  if (s && s->isLive()) DragTo(*s, nx, ny);
  Button* b = it->second.button.get();
  if (!b) return;
  const Vec2 p = screen_.NormalizedToCanvas(nx, ny);
  if (UiRect(b->gameObject(), screen_).Contains(p)) return;
  // A finger that slides off a control lets it go, without a click: a run
  // button must not keep running under a thumb that has moved away.
  pointers_.erase(it);
  b->Release(false);
  // From one held control straight onto another (a thumb rocking between the
  // run buttons) the finger takes the new one.
  const PointerHit hit = HitTest(engine, screen_, p);
  if (hit.button && hit.button != b && IsHoldControl(*b) && IsHoldControl(*hit.button) && hit.button->CanPress()) {
    pointers_[id] = {hit.button->ref<Button>(), {}};
    hit.button->Press();
  }
}

void Input::DragTo(Slider& s, float nx, float ny) {
  s.SetNormalized(SliderFraction(UiRect(s.gameObject(), screen_), screen_.NormalizedToCanvas(nx, ny)));
}

void Input::PointerUp(Engine&, PointerId id, float nx, float ny) {
  Prune();
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  const Grab g = it->second;
  pointers_.erase(it);
  if (Slider* s = g.slider.get()) {
    if (s->isLive()) DragTo(*s, nx, ny);
    return;
  }
  if (Button* b = g.button.get()) {
    const bool over = b->isLive() && UiRect(b->gameObject(), screen_).Contains(screen_.NormalizedToCanvas(nx, ny));
    b->Release(over);
  }
}

bool Input::Reachable(const Engine& engine, const Button& b) const {
  // Keys reach what a finger could reach: a panel over a button keeps its key
  // away too, so Escape on the open pause panel resumes instead of pausing again.
  const GameObject& o = b.gameObject();
  return !o.ui() || HitTest(engine, screen_, UiRect(o, screen_).center()).button == &b;
}

namespace {

// Runs `f` over a copy of `buttons` kept on the stack (a handler may press or
// release sources and so change the list under the loop); only a source that
// holds more buttons than fit there pays for a heap copy.
template <class F>
void ForEachCopy(const std::vector<Ref<Button>>& buttons, F&& f) {
  constexpr std::size_t kOnStack = 8;
  if (buttons.size() <= kOnStack) {
    std::array<Ref<Button>, kOnStack> copy;
    std::copy(buttons.begin(), buttons.end(), copy.begin());
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (Button* b = copy[i].get()) f(*b);
  } else {
    const std::vector<Ref<Button>> copy = buttons;
    for (auto& r : copy)
      if (Button* b = r.get()) f(*b);
  }
}

}  // namespace

Input::Input() {
  // Room for every key a player holds at once, made up front so that the first
  // press of a key mid-match asks for no memory either.
  held_.resize(8);
  for (auto& h : held_) {
    h.source.reserve(32);
    h.buttons.reserve(4);
  }
  sourceName_.reserve(32);
}

Input::Held* Input::FindHeld(std::string_view source) {
  for (auto& h : held_)
    if (h.live && h.source == source) return &h;
  return nullptr;
}

void Input::SourceDown(Engine& engine, std::string_view source, std::string_view name, bool gamepad) {
  Prune();
  if (FindHeld(source)) return;  // a repeat, or a second "down" for a held key
  // A free slot keeps the storage of the sources it held before, so a match
  // full of key presses asks for no memory once each key has been pressed.
  auto slot = std::find_if(held_.begin(), held_.end(), [](const Held& h) { return !h.live; });
  if (slot == held_.end()) {
    held_.emplace_back();
    slot = std::prev(held_.end());
    slot->buttons.reserve(4);
  }
  Held& h = *slot;
  h.source.assign(source);
  h.buttons.clear();
  // Collect first: a press handler may change the scene under the loop.
  for (auto& o : engine.objects()) {
    Button* b = o->GetComponent<Button>();
    if (!b || !b->CanPress() || !Reachable(engine, *b)) continue;
    const auto& names = gamepad ? b->gamepadButtons : b->keys;
    if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); }))
      h.buttons.push_back(b->ref<Button>());
  }
  h.live = true;
  ForEachCopy(h.buttons, [](Button& b) { b.Press(); });
}

void Input::SourceUp(std::string_view source, bool click) {
  Prune();
  Held* h = FindHeld(source);
  if (!h) return;
  h->live = false;
  // Free the slot before any handler runs: a release may press this source again.
  std::array<Ref<Button>, 8> onStack;
  std::vector<Ref<Button>> spill;
  const std::size_t n = h->buttons.size();
  if (n <= onStack.size()) std::copy(h->buttons.begin(), h->buttons.end(), onStack.begin());
  else spill = h->buttons;
  h->buttons.clear();
  const Ref<Button>* list = n <= onStack.size() ? onStack.data() : spill.data();
  for (std::size_t i = 0; i < n; ++i)
    if (Button* b = list[i].get()) b->Release(click);
}

std::string_view Input::SourceName(std::string_view prefix, std::string_view name) {
  sourceName_.assign(prefix);
  for (char c : name) sourceName_.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return sourceName_;
}

// The source's name is read only before any handler runs, so it may live in
// the shared buffer.
void Input::KeyDown(Engine& engine, std::string_view key) { SourceDown(engine, SourceName("key:", key), key, false); }

void Input::KeyUp(Engine&, std::string_view key) { SourceUp(SourceName("key:", key), true); }

void Input::GamepadButton(Engine& engine, std::int64_t pad, std::string_view name, bool down) {
  const std::string source = "pad:" + std::to_string(pad) + ":" + Lower(name);
  if (down) SourceDown(engine, source, name, true);
  else SourceUp(source, true);
}

void Input::GamepadStickX(Engine& engine, std::int64_t pad, float value) {
  int& dir = stick_[pad];
  const int now = StickDirection(value, dir);
  if (now == dir) return;
  const std::string base = "pad:" + std::to_string(pad) + ":stick:";
  if (dir != 0) SourceUp(base + (dir < 0 ? "dpleft" : "dpright"), true);
  dir = now;
  if (dir != 0) SourceDown(engine, base + (dir < 0 ? "dpleft" : "dpright"), dir < 0 ? "dpleft" : "dpright", true);
}

void Input::Forget(const std::string& prefix) {
  std::vector<std::string> doomed;
  for (auto& h : held_)
    if (h.live && h.source.compare(0, prefix.size(), prefix) == 0) doomed.push_back(h.source);
  // In name order, as they always were let go.
  std::sort(doomed.begin(), doomed.end());
  for (auto& s : doomed) SourceUp(s, false);
}

void Input::GamepadRemoved(std::int64_t pad) {
  Forget("pad:" + std::to_string(pad) + ":");
  stick_.erase(pad);
}

void Input::CancelAll() {
  Forget("");
  auto grabs = std::move(pointers_);
  pointers_.clear();
  for (auto& [id, g] : grabs)
    if (Button* b = g.button.get()) b->Release(false);
  stick_.clear();
}

void Input::FocusLost(Engine& engine) {
  CancelAll();
  // Collect first: the first click may open a panel over the next button, or
  // change the scene under the loop.
  std::vector<Ref<Button>> targets;
  for (auto& o : engine.objects()) {
    Button* b = o->GetComponent<Button>();
    if (b && b->pressOnFocusLoss && b->CanPress() && Reachable(engine, *b)) targets.push_back(b->ref<Button>());
  }
  for (auto& r : targets) {
    if (Button* b = r.get()) b->Press();
    if (Button* b = r.get()) b->Release(true);
  }
}

}  // namespace kick
