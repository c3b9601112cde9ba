#include "platform/focus.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

namespace {

bool Is(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

/// How far off the way asked a candidate may lie counts this much more than
/// how far along it: the element straight below wins over a nearer one aside.
constexpr float kAsideWeight = 2;

}  // namespace

void FocusFields::Visit(FieldVisitor& v) {
  v.Field("focusable", focusable);
  v.Field("focusFirst", focusFirst);
  v.Field("focusUp", up);
  v.Field("focusDown", down);
  v.Field("focusLeft", left);
  v.Field("focusRight", right);
}

FocusMove FocusMoveFor(std::string_view n, bool gamepad, bool shift) {
  if (gamepad) {
    if (Is(n, "dpup")) return FocusMove::Up;
    if (Is(n, "dpdown")) return FocusMove::Down;
    if (Is(n, "dpleft")) return FocusMove::Left;
    if (Is(n, "dpright")) return FocusMove::Right;
    if (Is(n, "a")) return FocusMove::Press;
    return FocusMove::None;
  }
  if (Is(n, "Up")) return FocusMove::Up;
  if (Is(n, "Down")) return FocusMove::Down;
  if (Is(n, "Left")) return FocusMove::Left;
  if (Is(n, "Right")) return FocusMove::Right;
  if (Is(n, "Tab")) return shift ? FocusMove::Previous : FocusMove::Next;
  if (Is(n, "Return") || Is(n, "Space") || Is(n, "Keypad Enter")) return FocusMove::Press;
  return FocusMove::None;
}

void Focus::Set(GameObject& o) { current_ = o.ref(); }

const FocusFields* Focus::Takes(const Engine& engine, const Screen& screen, GameObject& o, Slider** slider) {
  if (!o.ui() || o.pendingRemoval() || !o.activeInHierarchy()) return nullptr;
  const FocusFields* fields = nullptr;
  *slider = nullptr;
  if (Button* b = o.GetComponent<Button>(); b && b->CanPress() && b->focus.focusable) {
    fields = &b->focus;
  } else if (Slider* s = o.GetComponent<Slider>(); s && s->isLive() && s->focus.focusable) {
    fields = &s->focus;
    *slider = s;
  } else {
    return nullptr;
  }
  // What a finger could not reach at its centre lies under a panel.
  const PointerHit hit = HitTest(engine, screen, UiRect(o, screen).center());
  return hit.object == &o && (hit.button || hit.slider) ? fields : nullptr;
}

void Focus::Settle(const Engine& engine) {
  if (!current_ && !covered_) return;
  // The focused element still takes it: nothing to pick, and no list to make.
  Slider* slider = nullptr;
  if (GameObject* cur = current_.get(); cur && Takes(engine, screen_, *cur, &slider)) return;
  Current(engine, screen_);
}

void Focus::Gather(const Engine& engine, const Screen& screen) {
  entries_.clear();
  for (const auto& op : engine.objects()) {
    GameObject& o = *op;
    Entry e;
    e.fields = Takes(engine, screen, o, &e.slider);
    if (!e.fields) continue;
    e.object = &o;
    e.rect = UiRect(o, screen);
    entries_.push_back(e);
  }
  // Reading order: rows from the top, each from the left. An element belongs
  // to the row of the first one whose middle it shares within half a height.
  order_.clear();
  for (const Entry& e : entries_) order_.push_back(&e);
  std::stable_sort(order_.begin(), order_.end(),
                   [](const Entry* a, const Entry* b) { return a->rect.center().y > b->rect.center().y; });
  for (std::size_t i = 0; i < order_.size();) {
    const float rowY = order_[i]->rect.center().y, reach = order_[i]->rect.h / 2;
    std::size_t j = i + 1;
    while (j < order_.size() && rowY - order_[j]->rect.center().y <= reach) ++j;
    std::stable_sort(order_.begin() + static_cast<std::ptrdiff_t>(i), order_.begin() + static_cast<std::ptrdiff_t>(j),
                     [](const Entry* a, const Entry* b) { return a->rect.center().x < b->rect.center().x; });
    i = j;
  }
}

const Focus::Entry* Focus::Find(const GameObject* o) const {
  if (!o) return nullptr;
  for (const Entry& e : entries_)
    if (e.object == o) return &e;
  return nullptr;
}

GameObject* Focus::Current(const Engine& engine, const Screen& screen) {
  screen_ = screen;
  Gather(engine, screen);
  GameObject* cur = current_.get();
  if (Find(cur)) return cur;
  // The focused element went away or under a panel: go back to one a closed
  // panel covered, else start on the main action of what is on top now.
  const Entry* pick = Find(covered_.get());
  if (pick) covered_.reset();
  if (cur && cur->activeInHierarchy() && !cur->pendingRemoval() && !pick) covered_ = cur->ref();
  if (!pick)
    for (const Entry& e : entries_)
      if (e.fields->focusFirst) {
        pick = &e;
        break;
      }
  if (!pick && !entries_.empty()) pick = &entries_.front();
  current_ = pick ? pick->object->ref() : Ref<GameObject>();
  return pick ? pick->object : nullptr;
}

const Focus::Entry* Focus::Toward(const Entry& from, FocusMove m) const {
  const Ref<GameObject>* named = m == FocusMove::Up     ? &from.fields->up
                                 : m == FocusMove::Down ? &from.fields->down
                                 : m == FocusMove::Left ? &from.fields->left
                                                        : &from.fields->right;
  if (const Entry* e = Find(named->get())) return e;
  const Vec2 c = from.rect.center();
  const bool vertical = m == FocusMove::Up || m == FocusMove::Down;
  const Entry* best = nullptr;
  bool bestInLine = false;
  float bestScore = 0;
  for (const Entry& e : entries_) {
    if (&e == &from) continue;
    const Vec2 d = e.rect.center() - c;
    const float along = m == FocusMove::Up ? d.y : m == FocusMove::Down ? -d.y : m == FocusMove::Left ? -d.x : d.x;
    const float aside = std::fabs(vertical ? d.x : d.y);
    if (!(along > 0.5f)) continue;
    // What lies in line (overlapping across the way asked: the same row for
    // Left and Right) comes before anything off the line, however near: Left
    // from a bottom corner's button goes to the other corner's, not up.
    const Rect& a = from.rect;
    const Rect& b = e.rect;
    const bool inLine = vertical ? b.x < a.x + a.w && a.x < b.x + b.w : b.y < a.y + a.h && a.y < b.y + b.h;
    const float score = along + kAsideWeight * aside;
    if (!best || (inLine && !bestInLine) || (inLine == bestInLine && score < bestScore)) {
      best = &e;
      bestInLine = inLine;
      bestScore = score;
    }
  }
  return best;
}

const Focus::Entry* Focus::Cycle(const Entry& from, bool forward) {
  const auto it = std::find(order_.begin(), order_.end(), &from);
  if (it == order_.end()) return nullptr;
  const std::size_t n = order_.size(), i = static_cast<std::size_t>(it - order_.begin());
  return order_[forward ? (i + 1) % n : (i + n - 1) % n];
}

Button* Focus::Take(const Engine& engine, const Screen& screen, std::string_view name, bool gamepad, bool shift) {
  FocusMove m = FocusMoveFor(name, gamepad, shift);
  if (m == FocusMove::None) return nullptr;
  const bool wasShown = shown_;
  shown_ = true;
  GameObject* cur = Current(engine, screen);
  const Entry* from = Find(cur);
  if (!from) return nullptr;
  if (m == FocusMove::Press) {
    if (from->slider) return nullptr;
    return cur->GetComponent<Button>();
  }
  // The first key after tapping only shows where the focus is.
  if (!wasShown) return nullptr;
  if (from->slider && (m == FocusMove::Left || m == FocusMove::Right)) {
    Slider& s = *from->slider;
    float step = s.step > 0 ? s.step : std::fabs(s.maxValue - s.minValue) / 10;
    if (s.wholeNumbers) step = std::max(step, 1.0f);
    if (s.maxValue < s.minValue) step = -step;
    s.SetValue(s.value() + (m == FocusMove::Right ? step : -step));
    return nullptr;
  }
  const Entry* to = m == FocusMove::Next || m == FocusMove::Previous ? Cycle(*from, m == FocusMove::Next) : Toward(*from, m);
  if (to) current_ = to->object->ref();
  return nullptr;
}

}  // namespace kick
