#pragma once
/// Editor-set fields: the value kinds a component can expose to scene data, and
/// the visitor through which a component names each of its fields exactly once.
/// The same visit loads a component from a scene file and writes it into a dump,
/// for the engine's own components and the game's alike.
///
///   void VisitFields(FieldVisitor& v) override {
///     v.Field("delay", delay);
///     v.Field("txt_timeMatch", txt_timeMatch);   // Ref<Text>: an object name in data
///     v.Enum("align", align, {{"left", TextAlign::Left}, {"center", TextAlign::Center}});
///   }
///
/// A field absent from the data keeps the value the class gives it, so data only
/// needs the values that differ from those defaults.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"

namespace kick {

class GameObject;
class Component;
struct HandlerBinding;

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

/// Box2D filters have 16 category bits, so there are 16 physics layers.
inline constexpr int kLayerCount = 16;

/// A set of physics layers, one bit per layer (bit n = layer n).
struct LayerMask {
  std::uint32_t bits = 0;
  bool Has(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  static constexpr LayerMask All() { return {0xFFFFu}; }
  bool operator==(const LayerMask&) const = default;
};

/// What a value in data may not be, found after its fields were read: a value
/// that only fails together with another one, or one Box2D would refuse.
struct FieldProblem {
  /// The data name of the field ("size", "points[2]").
  std::string field;
  std::string message;
};

/// What kind of file an asset path must name; checked from its name and first bytes.
enum class AssetType { Any, Picture, Sound };

/// Whether a bound handler may receive the caller's value instead of an argument
/// written in data (a slider passes its value to a float handler).
enum class BindingValue { None, SliderValue };

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Field(const char* name, std::int32_t& v) = 0;
  virtual void Field(const char* name, float& v) = 0;
  virtual void Field(const char* name, bool& v) = 0;
  virtual void Field(const char* name, std::string& v) = 0;
  virtual void Field(const char* name, Vec2& v) = 0;
  virtual void Field(const char* name, Color& v) = 0;
  virtual void Field(const char* name, std::vector<std::string>& v) = 0;
  virtual void Field(const char* name, std::vector<Vec2>& v) = 0;
  virtual void Field(const char* name, Ref<GameObject>& v) = 0;
  /// A list of objects: in data an array of object names.
  virtual void Field(const char* name, std::vector<Ref<GameObject>>& v) = 0;
  virtual void Field(const char* name, Sprite& v) = 0;
  virtual void Field(const char* name, std::vector<Sprite>& v) = 0;
  virtual void Field(const char* name, std::vector<std::vector<Sprite>>& v) = 0;
  virtual void Field(const char* name, ObjectTemplate& v) = 0;
  /// A set of layers: in data an array of layer names or numbers.
  virtual void Field(const char* name, LayerMask& v) = 0;
  /// Calls of game handlers: in data an array of
  /// {"object": ..., "component": ..., "method": ..., "arg": ...}.
  virtual void Field(const char* name, std::vector<HandlerBinding>& v, BindingValue value = BindingValue::None) = 0;
  /// One physics layer 0..15: in data a layer name or number.
  virtual void Layer(const char* name, int& layer) = 0;
  /// A path under the asset root that must name an existing file of that type
  /// ("sounds/goal.wav").
  virtual void Asset(const char* name, std::string& path, AssetType type = AssetType::Any) = 0;

  /// One of a fixed set of names, e.g. a body's "dynamic" | "kinematic" | "static".
  template <class E>
  void Enum(const char* name, E& v, std::initializer_list<std::pair<std::string_view, E>> names) {
    std::vector<std::string_view> labels;
    int index = -1;
    for (const auto& [label, value] : names) {
      if (value == v) index = static_cast<int>(labels.size());
      labels.push_back(label);
    }
    const int before = index;
    EnumField(name, labels, index);
    if (index != before && index >= 0 && index < static_cast<int>(labels.size())) v = std::data(names)[index].second;
  }

  /// A reference to a component of type C on a named object (a text label, a
  /// sound source, a collider, ...). In data it is the object's name.
  template <class C>
  void Field(const char* name, Ref<C>& v) {
    ComponentField(
        name, C::kTypeName, [&v](const std::shared_ptr<Component>& c) { v = std::static_pointer_cast<C>(c); },
        [&v]() -> const Component* { return v.get(); });
  }

 protected:
  using ComponentSetter = std::function<void(const std::shared_ptr<Component>&)>;
  using ComponentGetter = std::function<const Component*()>;
  virtual void ComponentField(const char* name, std::string_view typeName, const ComponentSetter& set,
                              const ComponentGetter& get) = 0;
  /// `index` is the position of the current value among `labels` (-1 if none);
  /// a reader changes it.
  virtual void EnumField(const char* name, const std::vector<std::string_view>& labels, int& index) = 0;
};

}  // namespace kick
