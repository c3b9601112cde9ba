/*
 * Turns the editor-set fields of a component, or of a UI layout, into a JSON object keyed by field
 * name. Both entry points run the matching field visit over a fresh FieldWriter, which overrides
 * one callback per field type and stores each value in its `out` object. References to objects and
 * components are written as object names, and unset ones as null. The visit passes fields by
 * mutable reference, but the writer only reads them.
 */
#include "platform/field_dump.h"

#include "platform/component.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

namespace {

using json = nlohmann::json;

json V2(Vec2 v) { return json::array({v.x, v.y}); }

json ObjectName(const GameObject* o) { return o ? json(o->name()) : json(nullptr); }

class FieldWriter : public FieldVisitor {
 public:
  // Starts as an object, so a component whose VisitFields names nothing dumps as {} and not null.
  json out = json::object();

  void Field(const char* name, std::int32_t& v) override { out[name] = v; }
  void Field(const char* name, float& v) override { out[name] = v; }
  void Field(const char* name, bool& v) override { out[name] = v; }
  void Field(const char* name, std::string& v) override { out[name] = v; }
  void Field(const char* name, Vec2& v) override { out[name] = V2(v); }
  void Field(const char* name, Color& v) override { out[name] = json::array({v.r, v.g, v.b, v.a}); }
  void Field(const char* name, std::vector<std::string>& v) override { out[name] = v; }
  // Starting from json::array() makes an empty list come out as [], since a default json value
  // would be null.
  void Field(const char* name, std::vector<Vec2>& v) override {
    json a = json::array();
    for (Vec2 p : v) a.push_back(V2(p));
    out[name] = a;
  }
  void Field(const char* name, Ref<GameObject>& v) override { out[name] = ObjectName(v.get()); }
  void Field(const char* name, std::vector<Ref<GameObject>>& v) override {
    json a = json::array();
    for (const Ref<GameObject>& o : v) a.push_back(ObjectName(o.get()));
    out[name] = a;
  }
  void Field(const char* name, Sprite& v) override { out[name] = v.empty() ? json(nullptr) : json(v.path); }
  void Field(const char* name, std::vector<Sprite>& v) override { out[name] = Paths(v); }
  void Field(const char* name, std::vector<std::vector<Sprite>>& v) override {
    json a = json::array();
    for (auto& list : v) a.push_back(Paths(list));
    out[name] = a;
  }
  void Field(const char* name, ObjectTemplate& v) override { out[name] = v.empty() ? json(nullptr) : json(v.name); }
  // Writes the layers that are set as ascending indices: a mask with layers 0 and 3 gives [0, 3].
  void Field(const char* name, LayerMask& v) override {
    json a = json::array();
    for (int l = 0; l < kLayerCount; ++l)
      if (v.Has(l)) a.push_back(l);
    out[name] = a;
  }
  void Field(const char* name, std::vector<HandlerBinding>& v, BindingValue) override {
    json a = json::array();
    for (const HandlerBinding& b : v) {
      json e = {{"object", ObjectName(b.target.get())}, {"component", b.component}, {"method", b.method}};
      // The "arg" key is added only when the binding holds a value; monostate leaves it out.
      std::visit(
          [&e](const auto& x) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(x)>, std::monostate>) e["arg"] = x;
          },
          b.arg);
      a.push_back(e);
    }
    out[name] = a;
  }
  void Layer(const char* name, int& layer) override { out[name] = layer; }
  void Asset(const char* name, std::string& path, AssetType) override { out[name] = path; }

 protected:
  // Records the name of the object that holds the component, not the component's type. A non-null
  // component must already belong to an object, because gameObject() dereferences its pointer.
  void ComponentField(const char* name, std::string_view, const ComponentSetter&, const ComponentGetter& get) override {
    const Component* c = get();
    out[name] = c ? json(c->gameObject().name()) : json(nullptr);
  }
  // Writes the label, not the number. An index outside the list gives null: with three labels, -1
  // and 3 both do.
  void EnumField(const char* name, const std::vector<std::string_view>& labels, int& index) override {
    out[name] = index >= 0 && index < static_cast<int>(labels.size()) ? json(std::string(labels[index])) : json(nullptr);
  }

 private:
  static json Paths(const std::vector<Sprite>& v) {
    json a = json::array();
    for (const Sprite& s : v) a.push_back(s.path);
    return a;
  }
};

}  // namespace

json FieldsToJson(Component& c) {
  FieldWriter w;
  c.VisitFields(w);
  // `out` is a member, so a plain return would copy the whole tree; the move avoids that.
  return std::move(w.out);
}

json LayoutToJson(UiLayout& l) {
  FieldWriter w;
  VisitLayoutFields(w, l);
  return std::move(w.out);
}

}  // namespace kick
