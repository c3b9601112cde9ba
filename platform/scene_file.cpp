#include "platform/scene_file.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace kick {

using json = nlohmann::json;

namespace {

/// The first problem found; thrown out of the build and turned into one message.
struct SceneError {
  std::string object;
  std::string field;
  std::string message;
};

[[noreturn]] void Fail(const std::string& obj, const std::string& field, const std::string& msg) {
  throw SceneError{obj, field, msg};
}

const char* KindOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

/// Reads typed values out of JSON, naming the object and field in every error.
struct In {
  const std::string& obj;
  std::string field;

  In At(const std::string& sub) const { return {obj, field.empty() ? sub : field + "." + sub}; }
  In Index(std::size_t i) const { return {obj, field + "[" + std::to_string(i) + "]"}; }
  [[noreturn]] void Wrong(const char* want, const json& j) const {
    Fail(obj, field, std::string("expected ") + want + ", got " + KindOf(j));
  }
  float Float(const json& j) const {
    if (!j.is_number()) Wrong("a number", j);
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Fail(obj, field, "number out of range");
    return static_cast<float>(d);
  }
  std::int32_t Int(const json& j) const {
    if (!j.is_number_integer()) Wrong("an integer", j);
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
      Fail(obj, field, "integer out of 32-bit range");
    return static_cast<std::int32_t>(v);
  }
  bool Bool(const json& j) const {
    if (!j.is_boolean()) Wrong("true or false", j);
    return j.get<bool>();
  }
  std::string Str(const json& j) const {
    if (!j.is_string()) Wrong("a string", j);
    return j.get<std::string>();
  }
  const json& Arr(const json& j) const {
    if (!j.is_array()) Wrong("an array", j);
    return j;
  }
  const json& Obj(const json& j) const {
    if (!j.is_object()) Wrong("an object", j);
    return j;
  }
  Vec2 V2(const json& j) const {
    if (!j.is_array() || j.size() != 2) Wrong("[x, y]", j);
    return {Index(0).Float(j[0]), Index(1).Float(j[1])};
  }
  Vec3 V3(const json& j) const {
    if (!j.is_array() || (j.size() != 2 && j.size() != 3)) Wrong("[x, y] or [x, y, z]", j);
    return {Index(0).Float(j[0]), Index(1).Float(j[1]), j.size() == 3 ? Index(2).Float(j[2]) : 0.0f};
  }
  Color Col(const json& j) const {
    auto byte = [&](const json& v, std::size_t i) {
      const int x = Index(i).Int(v);
      if (x < 0 || x > 255) Index(i).Wrong("0..255", v);
      return static_cast<std::uint8_t>(x);
    };
    if (j.is_string()) {
      const std::string s = j.get<std::string>();
      auto hex = [&](std::size_t at) {
        const std::string h = s.substr(at, 2);
        if (h.size() != 2 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
          Fail(obj, field, "bad colour \"" + s + "\"");
        return static_cast<std::uint8_t>(std::stoi(h, nullptr, 16));
      };
      if (s.size() != 7 && s.size() != 9) Fail(obj, field, "bad colour \"" + s + "\" (use #rrggbb or #rrggbbaa)");
      if (s[0] != '#') Fail(obj, field, "bad colour \"" + s + "\"");
      return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : std::uint8_t{255}};
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) Wrong("a colour ([r, g, b, a] or \"#rrggbb\")", j);
    return {byte(j[0], 0), byte(j[1], 1), byte(j[2], 2), j.size() == 4 ? byte(j[3], 3) : std::uint8_t{255}};
  }
  void Keys(const json& j, std::initializer_list<const char*> allowed) const {
    Obj(j);
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) At(it.key()).Unknown();
    }
  }
  [[noreturn]] void Unknown() const { Fail(obj, field, "unknown field"); }
  [[noreturn]] void Error(const std::string& msg) const { Fail(obj, field, msg); }
};

float AsFloat(const In& i, const json& v) { return i.Float(v); }
std::int32_t AsInt(const In& i, const json& v) { return i.Int(v); }
bool AsBool(const In& i, const json& v) { return i.Bool(v); }
Vec2 AsVec2(const In& i, const json& v) { return i.V2(v); }
Color AsColor(const In& i, const json& v) { return i.Col(v); }

template <class T, class F>
void Opt(const json& j, const char* key, const In& in, T& out, F read) {
  if (auto it = j.find(key); it != j.end()) out = read(in.At(key), *it);
}

/// Runs a physics setter; a value it refuses is a scene error.
template <class S>
void Apply(const In& at, S set) {
  try {
    set();
  } catch (const std::invalid_argument& e) {
    Fail(at.obj, at.field, e.what());
  }
}

/// Like Opt, through a setter.
template <class F, class S>
void OptSet(const json& j, const char* key, const In& in, F read, S set) {
  if (auto it = j.find(key); it != j.end()) {
    const In at = in.At(key);
    const auto v = read(at, *it);
    Apply(at, [&] { set(v); });
  }
}

class Build;

/// Loads a component's editor-set fields from its "fields" object.
class FieldReader : public FieldVisitor {
 public:
  FieldReader(Build& b, const json& fields, In in) : b_(b), fields_(fields), in_(std::move(in)) {}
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
  void Field(const char* name, Ref<GameObject>& v) override;
  void Field(const char* name, Sprite& v) override;
  void Field(const char* name, std::vector<Sprite>& v) override;
  void Field(const char* name, std::vector<std::vector<Sprite>>& v) override;
  void Field(const char* name, ObjectTemplate& v) override;
  void Field(const char* name, LayerMask& v) override;
  /// Every key of the data must name a field of the class.
  void CheckAllUsed() const {
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
      if (!seen_.count(it.key())) in_.At(it.key()).Error("no such field in this class");
  }

 protected:
  void ComponentField(const char* name, std::string_view typeName, const ComponentSetter& set) override;

 private:
  std::vector<Sprite> SpriteList(const json& j, const In& in) const;
  const json* Get(const char* name) {
    seen_.insert(name);
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &*it;
  }
  Build& b_;
  const json& fields_;
  In in_;
  std::set<std::string> seen_;
};

}  // namespace

namespace {

/// Builds one object tree (a scene or a template copy) aside from the live scene.
class Build {
 public:
  Build(Engine& e, const std::set<std::string>& templateNames, const Build* outer, bool liveFallback)
      : e_(e), templateNames_(templateNames), outer_(outer), liveFallback_(liveFallback) {}

  std::vector<std::shared_ptr<GameObject>> objects;

  void Tree(const json& j, GameObject* parent, const std::string& where);
  void Components();

  GameObject* FindObject(const std::string& name) const {
    if (auto it = byName_.find(name); it != byName_.end()) return it->second;
    if (outer_) return outer_->FindObject(name);
    if (liveFallback_) return e_.Find(name);
    return nullptr;
  }
  bool HasTemplate(const std::string& n) const { return templateNames_.count(n) > 0; }
  void CheckAsset(const In& in, const std::string& path) const {
    if (!AssetStore::IsSafeRelative(path)) Fail(in.obj, in.field, "asset path \"" + path + "\" leaves the asset folder");
    if (!e_.assets().Exists(path)) Fail(in.obj, in.field, "missing asset \"" + path + "\"");
  }
  std::vector<HandlerBinding> Bindings(const json& j, const In& in, bool sliderValue) const;
  /// An optional asset path under `key`; null or absent leaves `out` empty.
  void OptSprite(const json& j, const char* key, const In& in, Sprite& out) const {
    auto p = j.find(key);
    if (p == j.end() || p->is_null()) return;
    out.path = in.At(key).Str(*p);
    CheckAsset(in.At(key), out.path);
  }

 private:
  void Builtins(GameObject& o, const json& j, const In& in);

  Engine& e_;
  const std::set<std::string>& templateNames_;
  const Build* outer_;
  bool liveFallback_;
  std::map<std::string, GameObject*> byName_;
  struct Deferred {
    GameObject* obj;
    const json* j;
  };
  std::vector<Deferred> deferred_;
};

void FieldReader::Field(const char* name, Ref<GameObject>& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  if (j->is_null()) {
    v.reset();
    return;
  }
  const std::string target = in.Str(*j);
  GameObject* o = b_.FindObject(target);
  if (!o) Fail(in.obj, in.field, "no object named \"" + target + "\"");
  v = o->ref();
}

void FieldReader::Field(const char* name, Sprite& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  if (j->is_null()) {
    v = {};
    return;
  }
  v.path = in.Str(*j);
  b_.CheckAsset(in, v.path);
}

std::vector<Sprite> FieldReader::SpriteList(const json& j, const In& in) const {
  in.Arr(j);
  std::vector<Sprite> out;
  for (std::size_t i = 0; i < j.size(); ++i) {
    Sprite s{in.Index(i).Str(j[i])};
    b_.CheckAsset(in.Index(i), s.path);
    out.push_back(std::move(s));
  }
  return out;
}

void FieldReader::Field(const char* name, std::vector<Sprite>& v) {
  if (const json* j = Get(name)) v = SpriteList(*j, in_.At(name));
}

void FieldReader::Field(const char* name, std::vector<std::vector<Sprite>>& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  in.Arr(*j);
  v.clear();
  for (std::size_t i = 0; i < j->size(); ++i) v.push_back(SpriteList((*j)[i], in.Index(i)));
}

void FieldReader::Field(const char* name, ObjectTemplate& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  v.name = in.Str(*j);
  if (!b_.HasTemplate(v.name)) Fail(in.obj, in.field, "no template named \"" + v.name + "\"");
}

void FieldReader::Field(const char* name, LayerMask& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  in.Arr(*j);
  v.bits = 0;
  for (std::size_t i = 0; i < j->size(); ++i) {
    const int layer = in.Index(i).Int((*j)[i]);
    if (layer < 0 || layer > 15) Fail(in.obj, in.Index(i).field, "layers are 0..15");
    v.bits |= 1u << layer;
  }
}

void FieldReader::ComponentField(const char* name, std::string_view typeName, const ComponentSetter& set) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  if (j->is_null()) {
    set(nullptr);
    return;
  }
  const std::string target = in.Str(*j);
  GameObject* o = b_.FindObject(target);
  if (!o) Fail(in.obj, in.field, "no object named \"" + target + "\"");
  auto c = o->FindComponentShared(typeName);
  if (!c) Fail(in.obj, in.field, "object \"" + target + "\" has no " + std::string(typeName));
  set(c);
}

}  // namespace

namespace {

std::vector<HandlerBinding> Build::Bindings(const json& j, const In& in, bool sliderValue) const {
  std::vector<HandlerBinding> out;
  in.Arr(j);
  for (std::size_t i = 0; i < j.size(); ++i) {
    const In b = in.Index(i);
    const json& e = j[i];
    b.Keys(e, {"object", "component", "method", "arg"});
    HandlerBinding h;
    if (!e.contains("object") || !e.contains("component") || !e.contains("method"))
      Fail(b.obj, b.field, "a binding needs \"object\", \"component\" and \"method\"");
    const std::string target = b.At("object").Str(e["object"]);
    h.component = b.At("component").Str(e["component"]);
    h.method = b.At("method").Str(e["method"]);
    GameObject* o = FindObject(target);
    if (!o) Fail(b.obj, b.At("object").field, "no object named \"" + target + "\"");
    const ComponentClass* cls = e_.registry().Find(h.component);
    if (!cls) Fail(b.obj, b.At("component").field, "unknown class \"" + h.component + "\"");
    if (!o->FindComponent(h.component))
      Fail(b.obj, b.At("component").field, "object \"" + target + "\" has no " + h.component);
    h.info = cls->FindHandler(h.method);
    if (!h.info) Fail(b.obj, b.At("method").field, "class " + h.component + " has no handler \"" + h.method + "\"");
    const In a = b.At("arg");
    const bool hasArg = e.contains("arg");
    switch (h.info->arg) {
      case ArgKind::None:
        if (hasArg) Fail(a.obj, a.field, h.method + " takes no argument");
        break;
      case ArgKind::Int:
        if (!hasArg) Fail(a.obj, a.field, h.method + " needs an integer argument");
        h.arg = static_cast<int>(a.Int(e["arg"]));
        break;
      case ArgKind::Float:
        if (hasArg)
          h.arg = a.Float(e["arg"]);
        else if (!sliderValue)
          Fail(a.obj, a.field, h.method + " needs a number argument");
        break;
      case ArgKind::Bool:
        if (!hasArg) Fail(a.obj, a.field, h.method + " needs true or false");
        h.arg = a.Bool(e["arg"]);
        break;
      case ArgKind::String:
        if (!hasArg) Fail(a.obj, a.field, h.method + " needs a string argument");
        h.arg = a.Str(e["arg"]);
        break;
    }
    h.target = o->ref();
    out.push_back(std::move(h));
  }
  return out;
}

void Build::Tree(const json& j, GameObject* parent, const std::string& where) {
  static const std::string kNone;
  In top{kNone, where};
  top.Obj(j);
  if (!j.contains("name")) Fail("", where, "an object needs a \"name\"");
  const std::string name = top.At("name").Str(j["name"]);
  if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos)
    Fail(name, "name", "object names are non-empty and have no spaces");
  if (byName_.count(name))
    Fail(name, "name", "two objects share this name");
  In in{name, ""};
  in.Keys(j, {"name", "tag", "active", "position", "rotation", "ui", "body", "colliders", "sprite", "image", "text",
              "button", "slider", "sound", "components", "children"});

  auto o = std::make_shared<GameObject>(e_, name);
  GameObject* raw = o.get();
  byName_[name] = raw;
  objects.push_back(o);
  if (parent) {
    o->SetParent(parent);
    // SetParent keeps the world pose, but a child's data is relative to its
    // parent: without a "position" it sits on the parent's origin, not the world's.
    o->SetLocalPosition({});
    o->SetLocalRotation(0);
  }
  if (auto it = j.find("tag"); it != j.end()) o->SetTag(in.At("tag").Str(*it));
  if (auto it = j.find("active"); it != j.end()) o->SetActive(in.At("active").Bool(*it));
  if (auto it = j.find("position"); it != j.end()) o->SetLocalPosition(in.At("position").V3(*it));
  if (auto it = j.find("rotation"); it != j.end()) o->SetLocalRotation(in.At("rotation").Float(*it));
  Builtins(*o, j, in);
  if (j.contains("components") || j.contains("button") || j.contains("slider")) deferred_.push_back({raw, &j});
  if (auto it = j.find("children"); it != j.end()) {
    const In c = in.At("children");
    c.Arr(*it);
    for (std::size_t i = 0; i < it->size(); ++i) Tree((*it)[i], raw, name + ".children[" + std::to_string(i) + "]");
  }
}

void Build::Builtins(GameObject& o, const json& j, const In& in) {
  if (auto it = j.find("ui"); it != j.end()) {
    const In u = in.At("ui");
    u.Keys(*it, {"anchor", "pivot", "offset", "size", "stretch", "inset", "safeArea"});
    UiLayout l;
    Opt(*it, "anchor", u, l.anchor, AsVec2);
    Opt(*it, "pivot", u, l.pivot, AsVec2);
    Opt(*it, "offset", u, l.offset, AsVec2);
    Opt(*it, "size", u, l.size, AsVec2);
    Opt(*it, "stretch", u, l.stretch, AsBool);
    Opt(*it, "inset", u, l.inset, AsFloat);
    Opt(*it, "safeArea", u, l.safeArea, AsBool);
    o.ui() = l;
  }
  if (auto it = j.find("body"); it != j.end()) {
    const In b = in.At("body");
    b.Keys(*it, {"type", "mass", "gravityScale", "fixedRotation", "linearDamping", "angularDamping", "bullet"});
    auto& body = o.AddComponent<Body>();
    if (auto t = it->find("type"); t != it->end()) {
      const std::string s = b.At("type").Str(*t);
      if (s == "dynamic") body.SetType(BodyType::Dynamic);
      else if (s == "kinematic") body.SetType(BodyType::Kinematic);
      else if (s == "static") body.SetType(BodyType::Static);
      else Fail(b.obj, b.At("type").field, "expected dynamic, kinematic or static, got \"" + s + "\"");
    }
    OptSet(*it, "mass", b, AsFloat, [&](float v) { body.SetMass(v); });
    OptSet(*it, "gravityScale", b, AsFloat, [&](float v) { body.SetGravityScale(v); });
    OptSet(*it, "fixedRotation", b, AsBool, [&](bool v) { body.SetFixedRotation(v); });
    OptSet(*it, "linearDamping", b, AsFloat, [&](float v) { body.SetLinearDamping(v); });
    OptSet(*it, "angularDamping", b, AsFloat, [&](float v) { body.SetAngularDamping(v); });
    OptSet(*it, "bullet", b, AsBool, [&](bool v) { body.SetBullet(v); });
  }
  if (auto it = j.find("colliders"); it != j.end()) {
    const In cs = in.At("colliders");
    cs.Arr(*it);
    for (std::size_t i = 0; i < it->size(); ++i) {
      const In c = cs.Index(i);
      const json& d = (*it)[i];
      c.Keys(d, {"shape", "size", "radius", "offset", "points", "trigger", "enabled", "layer", "collidesWith", "friction",
                 "bounciness", "density"});
      auto& col = o.AddComponent<Collider>();
      const std::string shape = d.contains("shape") ? c.At("shape").Str(d["shape"]) : "box";
      ColliderShape kind = ColliderShape::Box;
      if (shape == "box") kind = ColliderShape::Box;
      else if (shape == "circle") kind = ColliderShape::Circle;
      else if (shape == "polygon") kind = ColliderShape::Polygon;
      else if (shape == "capsule") kind = ColliderShape::Capsule;
      else Fail(c.obj, c.At("shape").field, "expected box, circle, polygon or capsule, got \"" + shape + "\"");
      OptSet(d, "size", c, AsVec2, [&](Vec2 v) { col.SetSize(v); });
      OptSet(d, "radius", c, AsFloat, [&](float v) { col.SetRadius(v); });
      OptSet(d, "offset", c, AsVec2, [&](Vec2 v) { col.SetOffset(v); });
      OptSet(d, "friction", c, AsFloat, [&](float v) { col.SetFriction(v); });
      OptSet(d, "bounciness", c, AsFloat, [&](float v) { col.SetBounciness(v); });
      OptSet(d, "density", c, AsFloat, [&](float v) { col.SetDensity(v); });
      if (auto p = d.find("points"); p != d.end()) {
        const In pi = c.At("points");
        pi.Arr(*p);
        if (p->size() < 3 || p->size() > 8) Fail(pi.obj, pi.field, "a polygon has 3 to 8 points");
        std::vector<Vec2> pts;
        for (std::size_t k = 0; k < p->size(); ++k) pts.push_back(pi.Index(k).V2((*p)[k]));
        Apply(pi, [&] { col.SetPoints(std::move(pts)); });
      }
      if (kind == ColliderShape::Polygon && col.points().empty()) Fail(c.obj, c.field, "a polygon needs \"points\"");
      Apply(c.At("shape"), [&] { col.SetShape(kind); });  // after the points a polygon needs
      if (auto l = d.find("layer"); l != d.end()) {
        const int layer = c.At("layer").Int(*l);
        if (layer < 0 || layer > 15) Fail(c.obj, c.At("layer").field, "layers are 0..15");
        col.SetLayer(layer);
      }
      if (auto m = d.find("collidesWith"); m != d.end()) {
        const In mi = c.At("collidesWith");
        mi.Arr(*m);
        LayerMask mask{0};
        for (std::size_t k = 0; k < m->size(); ++k) {
          const int layer = mi.Index(k).Int((*m)[k]);
          if (layer < 0 || layer > 15) Fail(mi.obj, mi.Index(k).field, "layers are 0..15");
          mask.bits |= 1u << layer;
        }
        col.SetCollidesWith(mask);
      }
      if (auto t = d.find("trigger"); t != d.end()) col.InitTrigger(c.At("trigger").Bool(*t));
      if (auto en = d.find("enabled"); en != d.end()) col.SetEnabled(c.At("enabled").Bool(*en));
    }
  }
  if (auto it = j.find("sprite"); it != j.end()) {
    const In s = in.At("sprite");
    s.Keys(*it, {"image", "size", "order", "color", "flipX", "enabled"});
    auto& r = o.AddComponent<SpriteRenderer>();
    OptSprite(*it, "image", s, r.sprite);
    Opt(*it, "size", s, r.size, AsVec2);
    Opt(*it, "order", s, r.order, AsInt);
    Opt(*it, "color", s, r.color, AsColor);
    Opt(*it, "flipX", s, r.flipX, AsBool);
    if (auto en = it->find("enabled"); en != it->end()) r.SetEnabled(s.At("enabled").Bool(*en));
  }
  if ((j.contains("image") || j.contains("text") || j.contains("button") || j.contains("slider")) && !o.ui())
    Fail(in.obj, "ui", "a UI element needs a \"ui\" layout");
  if (auto it = j.find("image"); it != j.end()) {
    const In s = in.At("image");
    s.Keys(*it, {"sprite", "color", "preserveAspect", "enabled"});
    auto& im = o.AddComponent<Image>();
    OptSprite(*it, "sprite", s, im.sprite);
    Opt(*it, "color", s, im.color, AsColor);
    Opt(*it, "preserveAspect", s, im.preserveAspect, AsBool);
    if (auto en = it->find("enabled"); en != it->end()) im.SetEnabled(s.At("enabled").Bool(*en));
  }
  if (auto it = j.find("text"); it != j.end()) {
    const In s = in.At("text");
    s.Keys(*it, {"text", "size", "color", "align", "bold", "outline"});
    auto& t = o.AddComponent<Text>();
    if (auto p = it->find("text"); p != it->end()) t.SetText(s.At("text").Str(*p));
    Opt(*it, "size", s, t.fontSize, AsFloat);
    Opt(*it, "color", s, t.color, AsColor);
    Opt(*it, "bold", s, t.bold, AsBool);
    Opt(*it, "outline", s, t.outline, AsFloat);
    if (auto a = it->find("align"); a != it->end()) {
      const std::string al = s.At("align").Str(*a);
      if (al == "left") t.align = TextAlign::Left;
      else if (al == "center") t.align = TextAlign::Center;
      else if (al == "right") t.align = TextAlign::Right;
      else Fail(s.obj, s.At("align").field, "expected left, center or right, got \"" + al + "\"");
    }
  }
  if (auto it = j.find("button"); it != j.end()) {
    const In s = in.At("button");
    s.Keys(*it, {"onClick", "onPress", "onRelease", "keys", "gamepad", "interactable"});
    auto& b = o.AddComponent<Button>();
    Opt(*it, "interactable", s, b.interactable, AsBool);
    auto names = [](const In& x, const json& v) {
      x.Arr(v);
      std::vector<std::string> out;
      for (std::size_t k = 0; k < v.size(); ++k) out.push_back(x.Index(k).Str(v[k]));
      return out;
    };
    Opt(*it, "keys", s, b.keys, names);
    Opt(*it, "gamepad", s, b.gamepadButtons, names);
  }
  if (auto it = j.find("slider"); it != j.end()) {
    const In s = in.At("slider");
    s.Keys(*it, {"min", "max", "value", "wholeNumbers", "onValueChanged", "track", "fill", "knob"});
    auto& sl = o.AddComponent<Slider>();
    Opt(*it, "min", s, sl.minValue, AsFloat);
    Opt(*it, "max", s, sl.maxValue, AsFloat);
    Opt(*it, "wholeNumbers", s, sl.wholeNumbers, AsBool);
    OptSprite(*it, "track", s, sl.track);
    OptSprite(*it, "fill", s, sl.fill);
    OptSprite(*it, "knob", s, sl.knob);
    float v = sl.minValue;
    Opt(*it, "value", s, v, AsFloat);
    sl.InitValue(v);
  }
  if (auto it = j.find("sound"); it != j.end()) {
    const In s = in.At("sound");
    s.Keys(*it, {"clip", "volume", "loop", "music", "playOnStart"});
    auto& snd = o.AddComponent<SoundSource>();
    if (!it->contains("clip")) Fail(s.obj, s.field, "a sound needs a \"clip\"");
    snd.clip = s.At("clip").Str((*it)["clip"]);
    CheckAsset(s.At("clip"), snd.clip);
    Opt(*it, "volume", s, snd.volume, AsFloat);
    Opt(*it, "loop", s, snd.loop, AsBool);
    Opt(*it, "music", s, snd.music, AsBool);
    Opt(*it, "playOnStart", s, snd.playOnStart, AsBool);
  }
}

void Build::Components() {
  // Every component exists before any field is read, so fields and bindings
  // may name components on any object of the tree.
  struct Made {
    GameObject* obj;
    std::shared_ptr<Component> c;
    const json* fields;
    In in;
  };
  std::vector<Made> made;
  for (const Deferred& d : deferred_) {
    const std::string& name = d.obj->name();
    In in{name, ""};
    auto it = d.j->find("components");
    if (it == d.j->end()) continue;
    const In cs = in.At("components");
    cs.Arr(*it);
    for (std::size_t i = 0; i < it->size(); ++i) {
      const In c = cs.Index(i);
      const json& e = (*it)[i];
      c.Keys(e, {"class", "enabled", "fields"});
      if (!e.contains("class")) Fail(c.obj, c.field, "a component needs a \"class\"");
      const std::string cls = c.At("class").Str(e["class"]);
      const ComponentClass* k = e_.registry().Find(cls);
      if (!k) Fail(c.obj, c.At("class").field, "unknown class \"" + cls + "\"");
      auto comp = k->make();
      d.obj->Adopt(comp, cls);
      if (auto en = e.find("enabled"); en != e.end()) comp->SetEnabled(c.At("enabled").Bool(*en));
      const json* fields = nullptr;
      if (auto f = e.find("fields"); f != e.end()) fields = &c.At("fields").Obj(*f);
      made.push_back({d.obj, comp, fields, c.At("fields")});
    }
  }
  static const json kEmpty = json::object();
  for (auto& m : made) {
    FieldReader r(*this, m.fields ? *m.fields : kEmpty, m.in);
    m.c->VisitFields(r);
    r.CheckAllUsed();
  }
  for (const Deferred& d : deferred_) {
    In in{d.obj->name(), ""};
    if (auto it = d.j->find("button"); it != d.j->end()) {
      auto* b = d.obj->GetComponent<Button>();
      const In s = in.At("button");
      if (auto p = it->find("onClick"); p != it->end()) b->onClick = Bindings(*p, s.At("onClick"), false);
      if (auto p = it->find("onPress"); p != it->end()) b->onPress = Bindings(*p, s.At("onPress"), false);
      if (auto p = it->find("onRelease"); p != it->end()) b->onRelease = Bindings(*p, s.At("onRelease"), false);
    }
    if (auto it = d.j->find("slider"); it != d.j->end()) {
      auto* sl = d.obj->GetComponent<Slider>();
      if (auto p = it->find("onValueChanged"); p != it->end())
        sl->onValueChanged = Bindings(*p, in.At("slider").At("onValueChanged"), true);
    }
  }
}

std::string Describe(const std::string& scene, const std::string& file, const SceneError& e) {
  std::string s = "Scene \"" + scene + "\" (" + file + "): ";
  if (!e.object.empty()) s += "object \"" + e.object + "\", ";
  if (!e.field.empty()) s += "field \"" + e.field + "\": ";
  return s + e.message;
}

std::string LineCol(const std::string& text, std::size_t byte) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

SceneLoader::SceneLoader(Engine& engine) : engine_(engine) {}
SceneLoader::~SceneLoader() = default;

bool SceneLoader::IsValidSceneName(const std::string& name) {
  // Scene names come from the command line and scripts too: they must name a file
  // in scenes/ and nothing else.
  return !name.empty() && name.size() < 128 && name.find_first_of("/\\:") == std::string::npos &&
         name.find("..") == std::string::npos && name.front() != '.';
}

std::optional<BuiltScene> SceneLoader::BuildScene(const std::string& name, std::string* error) {
  const std::string file = "scenes/" + name + ".json";
  if (!IsValidSceneName(name)) {
    *error = "Scene \"" + name + "\": not a valid scene name";
    return std::nullopt;
  }
  auto text = engine_.assets().Read(file);
  if (!text) {
    *error = "Scene \"" + name + "\" (" + file + "): no such scene file";
    return std::nullopt;
  }
  return BuildFromText(name, file, *text, error);
}

std::optional<BuiltScene> SceneLoader::BuildFromText(const std::string& sceneName, const std::string& fileLabel,
                                                     const std::string& text, std::string* error) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    *error = "Scene \"" + sceneName + "\" (" + fileLabel + "): malformed JSON at " + LineCol(text, e.byte == 0 ? 0 : e.byte - 1);
    return std::nullopt;
  }
  try {
    static const std::string kNone;
    const In top{kNone, ""};
    top.Keys(doc, {"gravity", "objects", "templates"});
    BuiltScene out;
    if (auto g = doc.find("gravity"); g != doc.end()) out.gravity = top.At("gravity").V2(*g);
    std::set<std::string> templateNames;
    std::map<std::string, json> templates;
    if (auto t = doc.find("templates"); t != doc.end()) {
      const In ti = top.At("templates");
      ti.Arr(*t);
      for (std::size_t i = 0; i < t->size(); ++i) {
        const json& tj = (*t)[i];
        const In at = ti.Index(i);
        at.Obj(tj);
        if (!tj.contains("name")) Fail("", at.field, "a template needs a \"name\"");
        const std::string n = at.At("name").Str(tj["name"]);
        if (!templateNames.insert(n).second) Fail(n, "name", "two templates share this name");
        templates[n] = tj;
      }
    }
    Build scene(engine_, templateNames, nullptr, false);
    if (auto o = doc.find("objects"); o != doc.end()) {
      const In oi = top.At("objects");
      oi.Arr(*o);
      for (std::size_t i = 0; i < o->size(); ++i) scene.Tree((*o)[i], nullptr, "objects[" + std::to_string(i) + "]");
    }
    scene.Components();
    // Templates are checked now, against the scene they will be copied into, so
    // that a copy made mid-match can never fail.
    for (auto& [n, tj] : templates) {
      Build t(engine_, templateNames, &scene, false);
      t.Tree(tj, nullptr, "templates." + n);
      t.Components();
    }
    sceneName_ = sceneName;
    fileLabel_ = fileLabel;
    templates_ = std::move(templates);
    out.objects = std::move(scene.objects);
    return out;
  } catch (const SceneError& e) {
    *error = Describe(sceneName, fileLabel, e);
    return std::nullopt;
  }
}

std::optional<std::vector<std::shared_ptr<GameObject>>> SceneLoader::BuildTemplate(const std::string& name,
                                                                                  std::string* error) {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    *error = "Scene \"" + sceneName_ + "\": no template named \"" + name + "\"";
    return std::nullopt;
  }
  std::set<std::string> names;
  for (auto& [n, j] : templates_) names.insert(n);
  try {
    Build t(engine_, names, nullptr, true);
    t.Tree(it->second, nullptr, "templates." + name);
    t.Components();
    return std::move(t.objects);
  } catch (const SceneError& e) {
    *error = Describe(sceneName_, fileLabel_, e);
    return std::nullopt;
  }
}

}  // namespace kick
