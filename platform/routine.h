#pragma once
/// Timed routines: C++20 coroutines that wait in scaled game time.
///
///   Routine BeginMatch() {
///     while (true) { co_await Wait(1); ... }
///   }
///   StartRoutine(BeginMatch());
///
/// A routine runs at once up to its first wait when started, and is owned by the
/// component that started it: removing the component destroys the routine where it
/// waits. Switching the component off does not stop it. Each wait ends on the first
/// frame at or after its end time; a wait of 0 ends on the next frame, never in the
/// frame in which it began.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/time.h"

namespace kick {

class Routine {
 public:
  struct promise_type {
    const Time* time = nullptr;
    double wakeAt = 0;
    std::uint64_t waitFrame = 0;
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    // Routine frames come from a recycling store (routine.cpp): a goal, a push
    // or the final whistle starts routines in the middle of a match, and a
    // running match allocates nothing once it has started.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
    /// Puts frames aside on this thread until each size class has `count`
    /// waiting, so that the routines a scene starts in play ask for no memory.
    static void KeepFramesReady(std::size_t count);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool done() const { return !h_ || h_.done(); }
  /// True when the routine is suspended in a wait that is over at `time`.
  bool Due(const Time& time) const;
  /// Runs the routine to its next wait (or its end). Rethrows what it threw.
  void Resume();
  void Bind(const Time* time) {
    if (h_) h_.promise().time = time;
  }

 private:
  void Destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

/// `co_await Wait(seconds)`: suspends the routine for that many seconds of scaled
/// game time. Negative waits count as 0.
struct Wait {
  explicit Wait(double s) : seconds(s < 0 ? 0 : s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wakeAt = (p.time ? p.time->now() : 0) + seconds;
    p.waitFrame = p.time ? p.time->frame() : 0;
  }
  void await_resume() const noexcept {}
};

}  // namespace kick
