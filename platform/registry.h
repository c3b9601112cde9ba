#pragma once
/// The component registry: maps each class name used in scene data to a
/// factory and to its public handlers, so that scene data can create components
/// and bind buttons to handlers by name. The engine registers its own components
/// (Body, Collider, Text, ...) here too; the game adds its classes at start-up.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/component.h"

namespace kick {

/// A class that declared its own name with KICK_COMPONENT (not one it inherited).
template <class T>
concept NamedComponent = requires { typename T::ComponentSelf; } && std::is_same_v<typename T::ComponentSelf, T>;

/// The argument a scene binding passes to a handler.
using HandlerArg = std::variant<std::monostate, int, float, bool>;

enum class ArgKind { None, Int, Float, Bool };

struct HandlerInfo {
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const HandlerArg&)> call;
};

struct ComponentClass {
  std::string name;
  std::function<std::shared_ptr<Component>()> make;
  /// Lives on screen and needs its object's "ui" layout (images, texts, buttons).
  bool uiElement = false;
  /// The hooks the class overrides; every component `make` builds knows them.
  ComponentHooks hooks;
  std::map<std::string, HandlerInfo, std::less<>> handlers;
  const HandlerInfo* FindHandler(std::string_view method) const {
    auto it = handlers.find(method);
    return it == handlers.end() ? nullptr : &it->second;
  }
};

class ComponentRegistry {
 public:
  template <class T>
  class Builder {
   public:
    explicit Builder(ComponentClass& c) : c_(c) {}
    Builder& Handler(const std::string& name, void (T::*m)()) {
      c_.handlers[name] = {ArgKind::None, [m](Component& c, const HandlerArg&) { (static_cast<T&>(c).*m)(); }};
      return *this;
    }
    Builder& Handler(const std::string& name, void (T::*m)(int)) {
      c_.handlers[name] = {ArgKind::Int, [m](Component& c, const HandlerArg& a) {
                             (static_cast<T&>(c).*m)(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
                           }};
      return *this;
    }
    Builder& Handler(const std::string& name, void (T::*m)(float)) {
      c_.handlers[name] = {ArgKind::Float, [m](Component& c, const HandlerArg& a) {
                             (static_cast<T&>(c).*m)(std::holds_alternative<float>(a) ? std::get<float>(a) : 0.0f);
                           }};
      return *this;
    }
    Builder& Handler(const std::string& name, void (T::*m)(bool)) {
      c_.handlers[name] = {ArgKind::Bool, [m](Component& c, const HandlerArg& a) {
                             (static_cast<T&>(c).*m)(std::holds_alternative<bool>(a) && std::get<bool>(a));
                           }};
      return *this;
    }

   private:
    ComponentClass& c_;
  };

  /// Registers T under its own name (KICK_COMPONENT). A name registered twice is
  /// a start-up error: two classes would otherwise share one name in data.
  template <class T>
  Builder<T> Register() {
    static_assert(NamedComponent<T>, "declare the class with KICK_COMPONENT(<its own name>) before registering it");
    const std::string name(T::kTypeName);
    auto [it, fresh] = classes_.try_emplace(name);
    if (!fresh) throw std::logic_error("component class \"" + name + "\" registered twice");
    ComponentClass& c = it->second;
    c.name = name;
    c.hooks = HooksOf<T>();
    c.make = [] { return Component::Make<T>(); };
    if constexpr (requires { T::kUiElement; }) c.uiElement = T::kUiElement;
    return Builder<T>(c);
  }
  const ComponentClass* Find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, ComponentClass, std::less<>>& classes() const { return classes_; }

 private:
  std::map<std::string, ComponentClass, std::less<>> classes_;
};

}  // namespace kick
