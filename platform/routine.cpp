#include "platform/routine.h"

#include <new>
#include <utility>

namespace kick {

namespace {

// Finished routines' frames wait here for the next routine of their size class
// (up to 128, 256, 512 and 1024 bytes; larger ones go to the heap each time).
// Each thread keeps its own, and gives its frames back when it ends. Under
// AddressSanitizer every frame goes to the heap, so a frame used after its
// routine ended is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycleFrames = false;
#else
constexpr bool kRecycleFrames = true;
#endif
#else
constexpr bool kRecycleFrames = true;
#endif

constexpr std::size_t kClasses = 4;
constexpr std::size_t kSmallest = 128;

struct FreeFrame {
  FreeFrame* next;
};

// Trivially destructible, so it stays usable while the thread's other objects
// are torn down; the reaper hands the frames back when the thread ends, and a
// routine destroyed after that frees its frame at once.
struct FrameLists {
  FreeFrame* free[kClasses];
  bool closed;
};
thread_local FrameLists t_frames{};

struct FrameReaper {
  bool armed = false;
  ~FrameReaper() {
    for (FreeFrame*& list : t_frames.free)
      while (list) ::operator delete(std::exchange(list, list->next));
    t_frames.closed = true;
  }
};
thread_local FrameReaper t_reaper;

/// The size class of a frame of `size` bytes, or kClasses when it has none.
std::size_t ClassOf(std::size_t size) {
  std::size_t c = 0;
  for (std::size_t cap = kSmallest; c < kClasses; ++c, cap *= 2)
    if (size <= cap) break;
  return c;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (!kRecycleFrames || c == kClasses) return ::operator new(size);
  t_reaper.armed = true;  // the thread's frames go back when it ends
  if (FreeFrame* f = t_frames.free[c]) {
    t_frames.free[c] = f->next;
    return f;
  }
  return ::operator new(kSmallest << c);
}

void Routine::promise_type::KeepFramesReady(std::size_t count) {
  if (!kRecycleFrames || t_frames.closed) return;
  t_reaper.armed = true;
  for (std::size_t c = 0; c < kClasses; ++c) {
    std::size_t have = 0;
    for (FreeFrame* f = t_frames.free[c]; f && have < count; f = f->next) ++have;
    for (; have < count; ++have) {
      auto* f = static_cast<FreeFrame*>(::operator new(kSmallest << c));
      f->next = t_frames.free[c];
      t_frames.free[c] = f;
    }
  }
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = ClassOf(size);
  if (!kRecycleFrames || c == kClasses || t_frames.closed) return ::operator delete(frame);
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = t_frames.free[c];
  t_frames.free[c] = f;
}

bool Routine::Due(const Time& time) const {
  if (done()) return false;
  const auto& p = h_.promise();
  return time.frame() > p.waitFrame && time.now() + Time::kEpsilon >= p.wakeAt;
}

void Routine::Resume() {
  if (done()) return;
  // The Routine object may move while the coroutine runs (its owner's list grows
  // when the routine starts another one), so only the handle is used afterwards.
  const Handle h = h_;
  h.resume();
  if (h.done() && h.promise().error) {
    auto e = std::exchange(h.promise().error, nullptr);
    std::rethrow_exception(e);
  }
}

}  // namespace kick
