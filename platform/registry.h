#pragma once
/// The component registry: maps each game class name used in scene data to a
/// factory and to its public handlers, so that scene data can create components
/// and bind buttons to handlers by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>

namespace kick {

class Component;

/// The argument a scene binding passes to a handler.
using HandlerArg = std::variant<std::monostate, int, float, bool, std::string>;

enum class ArgKind { None, Int, Float, Bool, String };
const char* ArgKindName(ArgKind k);

struct HandlerInfo {
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const HandlerArg&)> call;
};

struct ComponentClass {
  std::string name;
  std::function<std::shared_ptr<Component>()> make;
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

  template <class T>
  Builder<T> Register(const std::string& name) {
    auto& c = classes_[name];
    c.name = name;
    c.make = [] { return std::make_shared<T>(); };
    byType_[std::type_index(typeid(T))] = name;
    return Builder<T>(c);
  }
  const ComponentClass* Find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, ComponentClass, std::less<>>& classes() const { return classes_; }

 private:
  std::map<std::string, ComponentClass, std::less<>> classes_;
  std::map<std::type_index, std::string> byType_;
};

}  // namespace kick
