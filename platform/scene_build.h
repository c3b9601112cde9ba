// The scene loader's builder, shared by its files: the object tree builder
// (scene_build.cpp), the field reader and the asset checks (scene_fields.cpp),
// and the loader itself (scene_file.cpp). Nothing outside them includes it.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/scene_compose.h"
#include "platform/scene_file.h"
#include "platform/scene_values.h"

namespace kick::scene {

class Build;

/// Loads one component's (or a UI layout's) fields from a JSON object.
class FieldReader : public FieldVisitor {
 public:
  FieldReader(const Build& b, const nlohmann::json& fields, In in) : b_(b), fields_(fields), in_(std::move(in)) {}
  void Field(const char* name, std::int32_t& v) override {
    if (auto* j = Get(name)) v = in_.At(name).Int(*j);
  }
  void Field(const char* name, float& v) override {
    if (auto* j = Get(name)) v = in_.At(name).Float(*j);
  }
  void Field(const char* name, bool& v) override {
    if (auto* j = Get(name)) v = in_.At(name).Bool(*j);
  }
  void Field(const char* name, std::string& v) override {
    if (auto* j = Get(name)) v = in_.At(name).Str(*j);
  }
  void Field(const char* name, Vec2& v) override {
    if (auto* j = Get(name)) v = in_.At(name).V2(*j);
  }
  void Field(const char* name, Color& v) override {
    if (auto* j = Get(name)) v = in_.At(name).Col(*j);
  }
  void Field(const char* name, std::vector<std::string>& v) override {
    const nlohmann::json* j = Get(name);
    if (!j) return;
    const In in = in_.At(name);
    in.Arr(*j);
    v.clear();
    for (std::size_t k = 0; k < j->size(); ++k) v.push_back(in.Index(k).Str((*j)[k]));
  }
  void Field(const char* name, std::vector<Vec2>& v) override {
    const nlohmann::json* j = Get(name);
    if (!j) return;
    const In in = in_.At(name);
    in.Arr(*j);
    v.clear();
    for (std::size_t k = 0; k < j->size(); ++k) v.push_back(in.Index(k).V2((*j)[k]));
  }
  void Field(const char* name, Ref<GameObject>& v) override;
  void Field(const char* name, std::vector<Ref<GameObject>>& v) override;
  void Field(const char* name, Sprite& v) override;
  void Field(const char* name, std::vector<Sprite>& v) override;
  void Field(const char* name, std::vector<std::vector<Sprite>>& v) override;
  void Field(const char* name, ObjectTemplate& v) override;
  void Field(const char* name, LayerMask& v) override;
  void Field(const char* name, std::vector<HandlerBinding>& v, BindingValue value) override;
  void Layer(const char* name, int& layer) override;
  void Asset(const char* name, std::string& path, AssetType type) override;

  /// A key the loader itself reads beside the fields (a shorthand's "enabled").
  void Accept(const char* key) { seen_.insert(key); }
  /// Every key of the data must name a field of the class.
  void CheckAllUsed() const {
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
      if (!seen_.count(it.key())) in_.At(it.key()).Error("no such field in this class");
  }

 protected:
  void ComponentField(const char* name, std::string_view typeName, const ComponentSetter& set,
                      const ComponentGetter& get) override;
  void EnumField(const char* name, const std::vector<std::string_view>& labels, int& index) override;

 private:
  std::vector<Sprite> SpriteList(const nlohmann::json& j, const In& in) const;
  const nlohmann::json* Get(const char* name) {
    seen_.insert(name);
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &*it;
  }
  const Build& b_;
  const nlohmann::json& fields_;
  In in_;
  std::set<std::string> seen_;
};

/// Builds one object tree (a scene or a template copy) aside from the live scene.
class Build {
 public:
  Build(const SceneContext& e, const Definitions& defs, const Build* outer, bool liveFallback, std::set<std::string>& assetsOfTheirKind)
      : e_(e), defs_(defs), outer_(outer), liveFallback_(liveFallback), assetsOfTheirKind_(assetsOfTheirKind) {}

  std::vector<std::shared_ptr<GameObject>> objects;
  /// Templates named by fields, so the loader can check them against the scene.
  mutable std::set<std::string> templatesUsed;

  /// Builds a root object and its children from data with its copies expanded;
  /// the build keeps the data, which its components' fields are read from later.
  void Root(nlohmann::json data, const std::string& where) {
    data_.push_back(std::move(data));
    Tree(data_.back(), nullptr, where);
  }
  /// Reads every component's fields, once every object and component exists.
  void Fields();

  GameObject* FindObject(const std::string& name) const {
    if (auto it = byName_.find(name); it != byName_.end()) return it->second;
    if (outer_) return outer_->FindObject(name);
    if (liveFallback_) return e_.findLive(name);
    return nullptr;
  }
  const Definitions& defs() const { return defs_; }
  void CheckAsset(const In& in, const std::string& path, AssetType kind = AssetType::Any) const;
  std::vector<HandlerBinding> Bindings(const nlohmann::json& j, const In& in, bool sliderValue) const;

 private:
  void Tree(const nlohmann::json& j, GameObject* parent, const std::string& where);
  void AddComponent(GameObject& o, const std::string& cls, const nlohmann::json* fields, const In& in, bool shorthand);

  std::list<nlohmann::json> data_;

  const SceneContext& e_;
  const Definitions& defs_;
  const Build* outer_;
  bool liveFallback_;
  std::set<std::string>& assetsOfTheirKind_;
  std::map<std::string, GameObject*> byName_;
  struct Pending {
    std::shared_ptr<Component> c;
    const nlohmann::json* fields;
    In in;
    bool shorthand;
  };
  std::vector<Pending> pending_;
};

}  // namespace kick::scene
