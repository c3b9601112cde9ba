#pragma once
/// Editor-set fields: the value types a component can expose to scene data, and
/// the visitor through which a component names each of its fields exactly once.
///
///   void VisitFields(FieldVisitor& v) override {
///     v.Field("delay", delay);
///     v.Field("txt_timeMatch", txt_timeMatch);   // Ref<Text>: an object name in data
///   }
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"

namespace kick {

class GameObject;
class Component;

/// A picture, named by its path under the asset root ("sprites/ball.svg").
/// An empty path draws nothing.
struct Sprite {
  std::string path;
  bool empty() const { return path.empty(); }
  bool operator==(const Sprite&) const = default;
};

/// A template object of the scene file, copied into the scene on demand.
struct ObjectTemplate {
  std::string name;
  bool empty() const { return name.empty(); }
};

/// A set of physics layers, one bit per layer (bit n = layer n).
struct LayerMask {
  std::uint32_t bits = 0;
  bool Has(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Field(const char* name, std::int32_t& v) = 0;
  virtual void Field(const char* name, float& v) = 0;
  virtual void Field(const char* name, bool& v) = 0;
  virtual void Field(const char* name, std::string& v) = 0;
  virtual void Field(const char* name, Ref<GameObject>& v) = 0;
  virtual void Field(const char* name, Sprite& v) = 0;
  virtual void Field(const char* name, std::vector<Sprite>& v) = 0;
  virtual void Field(const char* name, std::vector<std::vector<Sprite>>& v) = 0;
  virtual void Field(const char* name, ObjectTemplate& v) = 0;
  virtual void Field(const char* name, LayerMask& v) = 0;

  /// A reference to a component of type C on a named object (a text label, a
  /// sound source, a collider, ...). In data it is the object's name.
  template <class C>
  void Field(const char* name, Ref<C>& v) {
    ComponentField(name, C::kTypeName,
                   [&v](const std::shared_ptr<Component>& c) { v = std::static_pointer_cast<C>(c); });
  }

 protected:
  using ComponentSetter = std::function<void(const std::shared_ptr<Component>&)>;
  virtual void ComponentField(const char* name, std::string_view typeName, const ComponentSetter& set) = 0;
};

}  // namespace kick
