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
    const bool inside = s ? SliderHitRect(r).Contains(p) : b ? b->HitRect(r).Contains(p) : r.Contains(p);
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

Input::Input() {
  // Room for every key and finger a player holds at once, made up front so
  // that the first press of a key mid-match asks for no memory either.
  sources_.resize(8);
  for (auto& h : sources_) {
    h.name.reserve(32);
    h.match.reserve(16);
    h.targets.reserve(4);
    h.pressing.reserve(4);
  }
  sourceName_.reserve(32);
  wants_.reserve(16);
  winners_.reserve(4);
  letGo_.reserve(8);
}

std::size_t Input::pointersHolding() const {
  return static_cast<std::size_t>(std::count_if(sources_.begin(), sources_.end(), [](const Source& s) {
    return s.live && s.pointer && (s.claim || s.slider);
  }));
}

Input::Source* Input::FindSource(std::string_view name) {
  for (auto& s : sources_)
    if (s.live && !s.pointer && s.name == name) return &s;
  return nullptr;
}

Input::Source* Input::FindPointer(PointerId id) {
  for (auto& s : sources_)
    if (s.live && s.pointer && s.id == id) return &s;
  return nullptr;
}

Input::Source& Input::NewSource() {
  // A free slot keeps the storage of the sources it held before, so a match
  // full of key presses asks for no memory once each key has been pressed.
  auto slot = std::find_if(sources_.begin(), sources_.end(), [](const Source& s) { return !s.live; });
  if (slot == sources_.end()) {
    sources_.emplace_back();
    slot = std::prev(sources_.end());
  }
  Source& s = *slot;
  s.live = true;
  s.pointer = s.gamepad = false;
  s.name.clear();
  s.match.clear();
  s.id = {};
  s.since = ++clock_;
  s.claim.reset();
  s.slider.reset();
  s.targets.clear();
  s.targetsAt = 0;
  s.pressing.clear();
  return s;
}

bool Input::Reachable(const Engine& engine, const Button& b) const {
  // Keys reach what a finger could reach: a panel over a button keeps its key
  // away too, so Escape on the open pause panel resumes instead of pausing again.
  const GameObject& o = b.gameObject();
  return !o.ui() || HitTest(engine, screen_, UiRect(o, screen_).center()).button == &b;
}

void Input::FindTargets(Engine& engine, Source& s) {
  s.targets.clear();
  s.targetsAt = engine.liveChanges();
  for (auto& o : engine.objects()) {
    Button* b = o->GetComponent<Button>();
    if (!b || o->pendingRemoval()) continue;
    const auto& names = s.gamepad ? b->gamepadButtons : b->keys;
    if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, s.match); }))
      s.targets.push_back(b->ref<Button>());
  }
}

namespace {

bool StillPressed(const Ref<Button>& button, std::uint32_t cancels) {
  const Button* b = button.get();
  return b && b->pressed() && b->cancels() == cancels;
}

}  // namespace

void Input::Resolve(Engine& engine) {
  const std::uint64_t changes = engine.liveChanges();
  // What every source would hold now, before anything is let go or pressed.
  wants_.clear();
  winners_.clear();
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Source& s = sources_[i];
    if (!s.live) continue;
    // A press the button ended by itself (it was hidden) is over.
    std::erase_if(s.pressing, [](const Press& p) { return !StillPressed(p.button, p.cancels); });
    if (!s.pointer && s.targetsAt != changes) FindTargets(engine, s);
    auto consider = [&](const Ref<Button>& r) {
      const Button* b = r.get();
      if (!b) return;
      const bool reach = b->CanPress() && Reachable(engine, *b);
      wants_.push_back({i, r, reach});
      if (!reach || b->group.empty()) return;
      auto w = std::find_if(winners_.begin(), winners_.end(), [&](const Winner& x) { return *x.group == b->group; });
      if (w == winners_.end()) winners_.push_back({&b->group, b, s.since});
      else if (s.since > w->since) *w = {&b->group, b, s.since};
    };
    if (s.pointer) {
      if (s.claim) consider(s.claim);
    } else {
      for (const auto& r : s.targets) consider(r);
      // A key the focus took presses the control it had focused.
      if (s.claim) consider(s.claim);
    }
  }
  for (Want& w : wants_) {
    const Button* b = w.button.get();
    if (!w.wanted || !b || b->group.empty()) continue;
    auto win = std::find_if(winners_.begin(), winners_.end(), [&](const Winner& x) { return *x.group == b->group; });
    w.wanted = win != winners_.end() && win->button == b;
  }
  auto wanted = [&](std::size_t source, const Ref<Button>& r) {
    return std::any_of(wants_.begin(), wants_.end(),
                       [&](const Want& w) { return w.source == source && w.wanted && w.button == r; });
  };

  // Let go first, so that a control a newer press shuts out has run its
  // release before the newer one's press runs.
  letGo_.clear();
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Source& s = sources_[i];
    if (!s.live) continue;
    for (auto it = s.pressing.begin(); it != s.pressing.end();) {
      if (wanted(i, it->button)) {
        ++it;
        continue;
      }
      letGo_.push_back(it->button);
      it = s.pressing.erase(it);
    }
  }
  for (const auto& r : letGo_)
    if (Button* b = r.get()) b->Release(false);
  letGo_.clear();

  for (const Want& w : wants_) {
    if (!w.wanted) continue;
    // A handler that ran meanwhile may have ended the source or hidden the button.
    Source& s = sources_[w.source];
    Button* b = w.button.get();
    if (!s.live || !b || !b->CanPress()) continue;
    if (std::any_of(s.pressing.begin(), s.pressing.end(), [&](const Press& p) { return p.button == w.button; }))
      continue;
    s.pressing.push_back({w.button, b->cancels()});
    b->Press();
  }
  wants_.clear();
  seenChanges_ = engine.liveChanges();
  seenState_ = HeldState();
  screenChanged_ = false;
}

std::uint64_t Input::HeldState() const {
  // Whether each held control can be pressed, and how many presses are still
  // on: enough to see an `interactable` turned back on, or a press that ended.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const Source& s : sources_) {
    if (!s.live) continue;
    mix(s.since);
    auto look = [&](const Ref<Button>& r) {
      const Button* b = r.get();
      mix(b ? (b->CanPress() ? 2 : 1) : 0);
    };
    if (s.pointer) look(s.claim);
    else
      for (const auto& r : s.targets) look(r);
    for (const Press& p : s.pressing) mix(StillPressed(p.button, p.cancels) ? 3 : 4);
  }
  return h;
}

void Input::Refresh(Engine& engine) {
  const bool pressAgain = engine.pressAgainRequests() != seenPressAgain_;
  seenPressAgain_ = engine.pressAgainRequests();
  if (std::none_of(sources_.begin(), sources_.end(), [](const Source& s) { return s.live; })) return;
  if (pressAgain) {
    // Cancelling ends every source's press of the control at once, however
    // many hold it; Resolve then presses it again from each of them by the
    // usual rules (the newest of a group wins), as if they had just gone down.
    letGo_.clear();
    for (const Source& s : sources_) {
      if (!s.live) continue;
      for (const Press& p : s.pressing) {
        const Button* b = p.button.get();
        if (b && IsHoldControl(*b) && StillPressed(p.button, p.cancels) &&
            std::find(letGo_.begin(), letGo_.end(), p.button) == letGo_.end())
          letGo_.push_back(p.button);
      }
    }
    // Copied out: a release handler may change what the sources hold.
    const std::vector<Ref<Button>> again = letGo_;
    letGo_.clear();
    for (const auto& r : again)
      if (Button* b = r.get()) b->Cancel();
    Resolve(engine);
    return;
  }
  if (engine.liveChanges() == seenChanges_ && !screenChanged_ && HeldState() == seenState_) return;
  Resolve(engine);
}

void Input::EndSource(Source& s, bool click, const Vec2* over) {
  s.live = false;
  // The slot is free before any handler runs: a release may press this source again.
  letGo_.clear();
  for (const Press& p : s.pressing)
    if (StillPressed(p.button, p.cancels)) letGo_.push_back(p.button);
  s.pressing.clear();
  s.claim.reset();
  s.slider.reset();
  // Copied out: a release handler may start another source and reuse the list.
  std::array<Ref<Button>, 8> onStack;
  std::vector<Ref<Button>> spill;
  const std::size_t n = letGo_.size();
  if (n <= onStack.size()) std::copy(letGo_.begin(), letGo_.end(), onStack.begin());
  else spill = letGo_;
  letGo_.clear();
  const Ref<Button>* list = n <= onStack.size() ? onStack.data() : spill.data();
  for (std::size_t i = 0; i < n; ++i) {
    Button* b = list[i].get();
    if (!b) continue;
    bool clicked = click;
    if (over) clicked = b->isLive() && b->HitRect(UiRect(b->gameObject(), screen_)).Contains(*over);
    b->Release(clicked);
  }
}

void Input::PointerDown(Engine& engine, PointerId id, float nx, float ny) {
  engine.focus().PointerUsed();
  // A pointer that went down twice without coming up (a lost event) lets go
  // of what it held first, without a click: nobody lifted a finger over it.
  if (Source* old = FindPointer(id)) EndSource(*old, false, nullptr);
  const Vec2 p = screen_.NormalizedToCanvas(nx, ny);
  const PointerHit hit = HitTest(engine, screen_, p);
  Source& s = NewSource();
  s.pointer = true;
  s.id = id;
  if (hit.button && hit.button->CanPress()) {
    s.claim = hit.button->ref<Button>();
  } else if (hit.slider) {
    s.slider = hit.slider->ref<Slider>();
    DragTo(*hit.slider, nx, ny);
  }
  Resolve(engine);
}

void Input::PointerMove(Engine& engine, PointerId id, float nx, float ny) {
  Source* s = FindPointer(id);
  if (!s) return;
  if (Slider* sl = s->slider.get()) {
    if (sl->isLive()) DragTo(*sl, nx, ny);
    return;
  }
  const Vec2 p = screen_.NormalizedToCanvas(nx, ny);
  Button* b = s->claim.get();
  if (b && b->HitRect(UiRect(b->gameObject(), screen_)).Contains(p)) return;
  const PointerHit hit = HitTest(engine, screen_, p);
  if (b && hit.button == b) return;
  if (b && IsHoldControl(*b)) {
    // A thumb on a run button keeps it through a gap or over a picture; only
    // another control takes the claim away.
    if (!hit.button && !hit.slider) return;
  }
  // Off a tap control, or onto another control: the finger lets go without a
  // click, and takes the new control only if it acts for as long as it is held
  // (from one run button straight onto the other). A tap control is never
  // pressed by a finger sliding onto it.
  const bool takes = hit.button && IsHoldControl(*hit.button) && hit.button->CanPress();
  if (!b && !takes) return;
  s->claim.reset();
  if (takes) {
    s->claim = hit.button->ref<Button>();
    s->since = ++clock_;
  }
  Resolve(engine);
}

void Input::DragTo(Slider& s, float nx, float ny) {
  s.SetNormalized(SliderFraction(UiRect(s.gameObject(), screen_), screen_.NormalizedToCanvas(nx, ny)));
}

void Input::PointerUp(Engine& engine, PointerId id, float nx, float ny) {
  Source* s = FindPointer(id);
  if (!s) return;
  if (Slider* sl = s->slider.get()) {
    if (sl->isLive()) DragTo(*sl, nx, ny);
  }
  const Vec2 p = screen_.NormalizedToCanvas(nx, ny);
  EndSource(*s, true, &p);
  Resolve(engine);
}

void Input::SourceDown(Engine& engine, std::string_view source, std::string_view name, bool gamepad) {
  if (FindSource(source)) return;  // a repeat, or a second "down" for a held key
  Source& s = NewSource();
  s.name.assign(source);
  s.match.assign(name);
  s.gamepad = gamepad;
  FindTargets(engine, s);
  // What no reachable button lists moves the focus, or presses the focused control.
  const bool listed = std::any_of(s.targets.begin(), s.targets.end(), [&](const Ref<Button>& r) {
    const Button* b = r.get();
    return b && b->CanPress() && Reachable(engine, *b);
  });
  if (!listed) {
    const bool shift = FindSource("key:left shift") || FindSource("key:right shift");
    if (Button* b = engine.focus().Take(engine, screen_, name, gamepad, shift)) s.claim = b->ref<Button>();
  }
  Resolve(engine);
}

void Input::SourceUp(Engine* engine, std::string_view source, bool click) {
  Source* s = FindSource(source);
  if (!s) return;
  EndSource(*s, click, nullptr);
  if (engine) Resolve(*engine);
}

std::string_view Input::SourceName(std::string_view prefix, std::string_view name) {
  sourceName_.assign(prefix);
  for (char c : name) sourceName_.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return sourceName_;
}

// The source's name is read only before any handler runs, so it may live in
// the shared buffer.
void Input::KeyDown(Engine& engine, std::string_view key) { SourceDown(engine, SourceName("key:", key), key, false); }

void Input::KeyUp(Engine& engine, std::string_view key) { SourceUp(&engine, SourceName("key:", key), true); }

void Input::GamepadButton(Engine& engine, std::int64_t pad, std::string_view name, bool down) {
  const std::string source = "pad:" + std::to_string(pad) + ":" + Lower(name);
  if (down) SourceDown(engine, source, name, true);
  else SourceUp(&engine, source, true);
}

void Input::GamepadStickX(Engine& engine, std::int64_t pad, float value) {
  int& dir = stick_[pad];
  const int now = StickDirection(value, dir);
  if (now == dir) return;
  const std::string base = "pad:" + std::to_string(pad) + ":stick:";
  if (dir != 0) SourceUp(&engine, base + (dir < 0 ? "dpleft" : "dpright"), true);
  dir = now;
  if (dir != 0) SourceDown(engine, base + (dir < 0 ? "dpleft" : "dpright"), dir < 0 ? "dpleft" : "dpright", true);
}

void Input::Forget(const std::string& prefix) {
  std::vector<std::string> doomed;
  for (auto& h : sources_)
    if (h.live && !h.pointer && h.name.compare(0, prefix.size(), prefix) == 0) doomed.push_back(h.name);
  // In name order, as they always were let go.
  std::sort(doomed.begin(), doomed.end());
  for (auto& s : doomed) SourceUp(nullptr, s, false);
}

void Input::GamepadStickY(Engine& engine, std::int64_t pad, float value) {
  // The stick's y acts as dpup / dpdown, as its x acts as dpleft / dpright
  // (y grows downwards, as SDL reports it); on the menus that moves the focus.
  int& dir = stickY_[pad];
  const int now = StickDirection(value, dir);
  if (now == dir) return;
  const std::string base = "pad:" + std::to_string(pad) + ":stick:";
  if (dir != 0) SourceUp(&engine, base + (dir < 0 ? "dpup" : "dpdown"), true);
  dir = now;
  if (dir != 0) SourceDown(engine, base + (dir < 0 ? "dpup" : "dpdown"), dir < 0 ? "dpup" : "dpdown", true);
}

void Input::GamepadRemoved(std::int64_t pad) {
  // What the pad held lets go; a key or another pad still down takes over at
  // the next look, once the back end calls Refresh.
  Forget("pad:" + std::to_string(pad) + ":");
  stick_.erase(pad);
  seenState_ = ~seenState_;
  stickY_.erase(pad);
}

void Input::CancelAll() {
  Forget("");
  for (auto& s : sources_)
    if (s.live && s.pointer) EndSource(s, false, nullptr);
  stick_.clear();
  stickY_.clear();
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
