#pragma once
/// Safe references to engine-owned things (scene objects, components).
///
/// The engine owns every object and component through a shared pointer; game code
/// only ever keeps a `Ref`, which reads as empty once its target has been removed.
/// This is what lets a class-wide `instance` tell whether the controller it names
/// is still live, and why no raw pointer into a removed scene can survive.
///
/// The engine may keep a removed copy of a template and hand it out again as the
/// next copy (so a copy made over and over asks for no memory). Every object and
/// component therefore counts its incarnations, and a `Ref` remembers the one it
/// was made for: a reference to the removed copy stays empty when the same memory
/// comes back as a new one.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace kick {

/// Thrown when game code goes through an empty reference: a scene that lacks an
/// object the code expects. The engine catches it around every hook and logs it.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: reads naturally as "no reference"
  Ref(const std::shared_ptr<T>& p) : p_(p), incarnation_(p ? p->incarnation() : 0) {}  // NOLINT
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : p_(o.weak()), incarnation_(o.incarnation()) {}  // NOLINT

  /// The target, or nullptr once it has been removed. Do not keep the pointer
  /// past the current hook.
  T* get() const {
    T* t = p_.lock().get();
    return t && t->incarnation() == incarnation_ ? t : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  bool expired() const { return get() == nullptr; }

  /// Access that fails loudly (MissingReference) instead of crashing on a missing target.
  T* operator->() const {
    T* t = get();
    if (!t) throw MissingReference("reference to a removed or missing object");
    return t;
  }
  T& operator*() const { return *operator->(); }

  void reset() {
    p_.reset();
    incarnation_ = 0;
  }
  const std::weak_ptr<T>& weak() const { return p_; }
  /// Which incarnation of its target this reference was made for.
  std::uint32_t incarnation() const { return incarnation_; }

  friend bool operator==(const Ref& a, const Ref& b) {
    return !a.p_.owner_before(b.p_) && !b.p_.owner_before(a.p_) && a.incarnation_ == b.incarnation_;
  }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  std::weak_ptr<T> p_;
  std::uint32_t incarnation_ = 0;
};

}  // namespace kick
