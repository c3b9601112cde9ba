#include "platform/scene_file.h"

#include <nlohmann/json.hpp>
#include <cmath>
#include <list>
#include <set>

#include "platform/assets.h"
#include "platform/engine_components.h"
#include "platform/json_read.h"
#include "platform/limits.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/scene_compose.h"
#include "platform/registry.h"
#include "platform/scene_values.h"
#include "platform/ui.h"

namespace kick {

using json = nlohmann::json;
using scene::Definitions;
using scene::Fail;
using scene::In;
using scene::SceneError;

namespace {

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

/// Why a file cannot be what its field needs, from its name and first bytes, or nullptr.
const char* WrongFormat(AssetType kind, const std::string& path, const std::string& head) {
  if (kind == AssetType::Picture) {
    if (EndsWith(path, ".png")) return head.rfind("\x89PNG\r\n\x1a\n", 0) == 0 ? nullptr : "is not a PNG file";
    if (EndsWith(path, ".svg")) return head.find("<svg") != std::string::npos || head.find("<?xml") != std::string::npos
                                           ? nullptr
                                           : "is not an SVG file";
    return "is not a picture (.svg or .png)";
  }
  if (EndsWith(path, ".wav"))
    return head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0 ? nullptr
                                                                                                    : "is not a WAV file";
  if (EndsWith(path, ".ogg")) return head.rfind("OggS", 0) == 0 ? nullptr : "is not an Ogg file";
  return "is not a sound (.wav or .ogg)";
}

class Build;

/// Loads one component's (or a UI layout's) fields from a JSON object.
class FieldReader : public FieldVisitor {
 public:
  FieldReader(const Build& b, const json& fields, In in) : b_(b), fields_(fields), in_(std::move(in)) {}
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
    const json* j = Get(name);
    if (!j) return;
    const In in = in_.At(name);
    in.Arr(*j);
    v.clear();
    for (std::size_t k = 0; k < j->size(); ++k) v.push_back(in.Index(k).Str((*j)[k]));
  }
  void Field(const char* name, std::vector<Vec2>& v) override {
    const json* j = Get(name);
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
  std::vector<Sprite> SpriteList(const json& j, const In& in) const;
  const json* Get(const char* name) {
    seen_.insert(name);
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &*it;
  }
  const Build& b_;
  const json& fields_;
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
  void Root(json data, const std::string& where) {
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
  void CheckAsset(const In& in, const std::string& path, AssetType kind = AssetType::Any) const {
    if (!AssetStore::IsSafeRelative(path)) in.Error("asset path \"" + path + "\" leaves the asset folder");
    if (!e_.assets.Exists(path)) in.Error("missing asset \"" + path + "\"");
    if (kind == AssetType::Any) return;
    // The decoders only run when a picture is drawn or a sound played; a file of the
    // wrong kind is found here instead, with its object and field. The game's assets
    // do not change while it runs, so a file that passed is not opened again on the
    // next load (every scene carries the catalogue's hundred-odd pictures).
    std::string key = path;
    key += kind == AssetType::Picture ? "|picture" : "|sound";
    if (assetsOfTheirKind_.count(key)) return;
    const auto head = e_.assets.ReadHead(path, 512);
    if (!head) in.Error("unreadable asset \"" + path + "\"");
    if (const char* wrong = WrongFormat(kind, path, *head)) in.Error("asset \"" + path + "\" " + wrong);
    if (kind == AssetType::Picture)
      if (const auto problem = ImageHeaderProblem(*head)) in.Error("asset \"" + path + "\" is " + *problem);
    assetsOfTheirKind_.insert(std::move(key));
  }
  std::vector<HandlerBinding> Bindings(const json& j, const In& in, bool sliderValue) const;

 private:
  void Tree(const json& j, GameObject* parent, const std::string& where);
  void AddComponent(GameObject& o, const std::string& cls, const json* fields, const In& in, bool shorthand);

  std::list<json> data_;

  const SceneContext& e_;
  const Definitions& defs_;
  const Build* outer_;
  bool liveFallback_;
  std::set<std::string>& assetsOfTheirKind_;
  std::map<std::string, GameObject*> byName_;
  struct Pending {
    std::shared_ptr<Component> c;
    const json* fields;
    In in;
    bool shorthand;
  };
  std::vector<Pending> pending_;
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
  if (!o) in.Error("no object named \"" + target + "\"");
  v = o->ref();
}

void FieldReader::Field(const char* name, std::vector<Ref<GameObject>>& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  in.Arr(*j);
  v.clear();
  for (std::size_t i = 0; i < j->size(); ++i) {
    const In at = in.Index(i);
    const std::string target = at.Str((*j)[i]);
    GameObject* o = b_.FindObject(target);
    if (!o) at.Error("no object named \"" + target + "\"");
    v.push_back(o->ref());
  }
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
  b_.CheckAsset(in, v.path, AssetType::Picture);
}

void FieldReader::Asset(const char* name, std::string& path, AssetType type) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  path = in.Str(*j);
  b_.CheckAsset(in, path, type);
}

std::vector<Sprite> FieldReader::SpriteList(const json& j, const In& in) const {
  in.Arr(j);
  std::vector<Sprite> out;
  for (std::size_t i = 0; i < j.size(); ++i) {
    Sprite s{in.Index(i).Str(j[i])};
    b_.CheckAsset(in.Index(i), s.path, AssetType::Picture);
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
  if (!b_.defs().HasTemplate(v.name)) in.Error("no template named \"" + v.name + "\"");
  b_.templatesUsed.insert(v.name);
}

void FieldReader::Field(const char* name, LayerMask& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  in.Arr(*j);
  v.bits = 0;
  for (std::size_t i = 0; i < j->size(); ++i) v.bits |= 1u << b_.defs().Layer(in.Index(i), (*j)[i]);
}

void FieldReader::Layer(const char* name, int& layer) {
  if (const json* j = Get(name)) layer = b_.defs().Layer(in_.At(name), *j);
}

void FieldReader::Field(const char* name, std::vector<HandlerBinding>& v, BindingValue value) {
  if (const json* j = Get(name)) v = b_.Bindings(*j, in_.At(name), value == BindingValue::SliderValue);
}

void FieldReader::EnumField(const char* name, const std::vector<std::string_view>& labels, int& index) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  const std::string s = in.Str(*j);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] == s) {
      index = static_cast<int>(i);
      return;
    }
  }
  std::string want;
  for (std::size_t i = 0; i < labels.size(); ++i)
    want += (i == 0 ? "" : i + 1 == labels.size() ? " or " : ", ") + std::string(labels[i]);
  in.Error("expected " + want + ", got \"" + s + "\"");
}

void FieldReader::ComponentField(const char* name, std::string_view typeName, const ComponentSetter& set,
                                 const ComponentGetter&) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  if (j->is_null()) {
    set(nullptr);
    return;
  }
  const std::string target = in.Str(*j);
  GameObject* o = b_.FindObject(target);
  if (!o) in.Error("no object named \"" + target + "\"");
  auto c = o->FindComponentShared(typeName);
  if (!c) in.Error("object \"" + target + "\" has no " + std::string(typeName));
  set(c);
}

std::vector<HandlerBinding> Build::Bindings(const json& j, const In& in, bool sliderValue) const {
  std::vector<HandlerBinding> out;
  in.Arr(j);
  for (std::size_t i = 0; i < j.size(); ++i) {
    const In b = in.Index(i);
    const json& e = j[i];
    b.Keys(e, {"object", "component", "method", "arg"});
    HandlerBinding h;
    if (!e.contains("object") || !e.contains("component") || !e.contains("method"))
      b.Error("a binding needs \"object\", \"component\" and \"method\"");
    const std::string target = b.At("object").Str(e["object"]);
    h.component = b.At("component").Str(e["component"]);
    h.method = b.At("method").Str(e["method"]);
    GameObject* o = FindObject(target);
    if (!o) b.At("object").Error("no object named \"" + target + "\"");
    const ComponentClass* cls = e_.registry.Find(h.component);
    if (!cls) b.At("component").Error("unknown class \"" + h.component + "\"");
    if (!o->FindComponent(h.component)) b.At("component").Error("object \"" + target + "\" has no " + h.component);
    h.info = cls->FindHandler(h.method);
    if (!h.info) b.At("method").Error("class " + h.component + " has no handler \"" + h.method + "\"");
    const In a = b.At("arg");
    const bool hasArg = e.contains("arg");
    switch (h.info->arg) {
      case ArgKind::None:
        if (hasArg) a.Error(h.method + " takes no argument");
        break;
      case ArgKind::Int:
        if (!hasArg) a.Error(h.method + " needs an integer argument");
        h.arg = static_cast<int>(a.Int(e["arg"]));
        break;
      case ArgKind::Float:
        if (hasArg)
          h.arg = a.Float(e["arg"]);
        else if (!sliderValue)
          a.Error(h.method + " needs a number argument");
        break;
      case ArgKind::Bool:
        if (!hasArg) a.Error(h.method + " needs true or false");
        h.arg = a.Bool(e["arg"]);
        break;
    }
    h.target = o->ref();
    out.push_back(std::move(h));
  }
  return out;
}

void Build::AddComponent(GameObject& o, const std::string& cls, const json* fields, const In& in, bool shorthand) {
  const ComponentClass* k = e_.registry.Find(cls);
  if (!k) in.At(shorthand ? "" : "class").Error("unknown class \"" + cls + "\"");
  if (k->uiElement && !o.ui()) Fail(in.obj, "ui", "a UI element needs a \"ui\" layout");
  if (o.components().size() >= limits::kMaxComponentsPerObject)
    in.Error("an object has at most " + std::to_string(limits::kMaxComponentsPerObject) + " components");
  auto comp = k->make();
  if (dynamic_cast<Body*>(comp.get()) && o.GetComponent<Body>()) in.Error("an object has at most one Body");
  o.Adopt(comp, k->name);
  pending_.push_back({comp, fields, shorthand ? in : in.At("fields"), shorthand});
}

void Build::Tree(const json& j, GameObject* parent, const std::string& where) {
  In top{"", where};
  top.Obj(j);
  if (!j.contains("name")) top.Error("an object needs a \"name\"");
  const std::string name = top.At("name").Str(j["name"]);
  if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos)
    Fail(name, "name", "object names are non-empty and have no spaces");
  if (byName_.count(name)) Fail(name, "name", "two objects share this name");
  In in{name, ""};
  in.Keys(j, {"name", "tag", "active", "position", "rotation", "ui", "components", "children"}, [](std::string_view key) {
    for (const EngineComponent& s : EngineComponents())
      if (key == s.key) return true;
    return false;
  });

  auto o = e_.newObject(name);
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
  if (auto it = j.find("position"); it != j.end()) {
    const Vec3 p = in.At("position").V3(*it);
    if (!Physics::IsValidPosition(p.xy())) in.At("position").Error("position out of the world's range");
    o->SetLocalPosition(p);
  }
  if (auto it = j.find("rotation"); it != j.end()) {
    const float degrees = in.At("rotation").Float(*it);
    if (!RotationWithinLimits(degrees))
      in.At("rotation").Error("must be within " + std::to_string(static_cast<int>(limits::kMaxRotation)) + " degrees either way");
    o->SetLocalRotation(degrees);
  }
  if (auto it = j.find("ui"); it != j.end()) {
    UiLayout l;
    FieldReader r(*this, in.At("ui").Obj(*it), in.At("ui"));
    VisitLayoutFields(r, l);
    r.CheckAllUsed();
    if (auto problem = CheckLayoutLimits(l)) in.At("ui").At(problem->field).Error(problem->message);
    o->ui() = l;
  }
  for (const EngineComponent& s : EngineComponents()) {
    auto it = j.find(s.key);
    if (it == j.end()) continue;
    const In si = in.At(s.key);
    if (!s.list) {
      AddComponent(*o, s.cls, &si.Obj(*it), si, true);
      continue;
    }
    si.Arr(*it);
    for (std::size_t i = 0; i < it->size(); ++i) AddComponent(*o, s.cls, &si.Index(i).Obj((*it)[i]), si.Index(i), true);
  }
  if (auto it = j.find("components"); it != j.end()) {
    const In cs = in.At("components");
    cs.Arr(*it);
    for (std::size_t i = 0; i < it->size(); ++i) {
      const In c = cs.Index(i);
      const json& e = (*it)[i];
      c.Keys(e, {"class", "enabled", "fields"});
      if (!e.contains("class")) c.Error("a component needs a \"class\"");
      const json* fields = nullptr;
      if (auto f = e.find("fields"); f != e.end()) fields = &c.At("fields").Obj(*f);
      AddComponent(*o, c.At("class").Str(e["class"]), fields, c, false);
      if (auto en = e.find("enabled"); en != e.end()) pending_.back().c->SetEnabled(c.At("enabled").Bool(*en));
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    const In c = in.At("children");
    c.Arr(*it);
    for (std::size_t i = 0; i < it->size(); ++i) Tree((*it)[i], raw, name + ".children[" + std::to_string(i) + "]");
  }
}

void Build::Fields() {
  static const json kEmpty = json::object();
  for (Pending& p : pending_) {
    const json& data = p.fields ? *p.fields : kEmpty;
    FieldReader r(*this, data, p.in);
    if (p.shorthand) {
      r.Accept("enabled");
      if (auto en = data.find("enabled"); en != data.end()) p.c->SetEnabled(p.in.At("enabled").Bool(*en));
    }
    p.c->VisitFields(r);
    r.CheckAllUsed();
    if (auto problem = p.c->CheckFields()) p.in.At(problem->field).Error(problem->message);
    if (auto problem = CheckDrawLimits(*p.c)) p.in.At(problem->field).Error(problem->message);
  }
}

std::string Describe(const std::string& scene, const std::string& file, const SceneError& e) {
  std::string s = "Scene \"" + scene + "\" (" + (e.file.empty() ? file : e.file) + "): ";
  if (!e.object.empty()) s += "object \"" + e.object + "\", ";
  if (!e.field.empty()) s += "field \"" + e.field + "\": ";
  return s + e.message;
}

}  // namespace

/// What a loaded scene keeps for copies made during play.
struct SceneLoader::Kept {
  std::unique_ptr<Definitions> defs;
  std::map<std::string, json, std::less<>> templates;
};

SceneLoader::SceneLoader(SceneContext context) : context_(std::move(context)), kept_(std::make_unique<Kept>()) {}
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
  ReadFailure failure;
  auto text = context_.assets.Read(file, limits::kMaxSceneFileBytes, &failure);
  if (!text) {
    *error = "Scene \"" + name + "\" (" + file + "): " + (failure.missing ? "no such scene file" : failure.why);
    return std::nullopt;
  }
  return BuildFromText(name, file, *text, error);
}

std::optional<BuiltScene> SceneLoader::BuildFromText(const std::string& sceneName, const std::string& fileLabel,
                                                     const std::string& text, std::string* error) {
  std::string parseError;
  std::optional<json> doc;
  try {
    doc = ParseJson(text, &parseError);
  } catch (const std::bad_alloc&) {
    parseError = "out of memory";
  }
  if (!doc) {
    *error = "Scene \"" + sceneName + "\" (" + fileLabel + "): " + parseError;
    return std::nullopt;
  }
  try {
    const In top{"", ""};
    top.Keys(*doc, {"gravity", "layers", "include", "templates", "objects"});
    BuiltScene out;
    if (auto g = doc->find("gravity"); g != doc->end()) {
      out.gravity = top.At("gravity").V2(*g);
      if (!(std::fabs(out.gravity.x) <= Physics::kMaxGravity && std::fabs(out.gravity.y) <= Physics::kMaxGravity))
        top.At("gravity").Error("gravity must be within 1000 on each axis");
    }
    auto kept = std::make_unique<Kept>();
    kept->defs = std::make_unique<Definitions>(context_.assets, fileLabel);
    const Definitions& defs = *kept->defs;
    kept->defs->Read(*doc, fileLabel);

    Build scene(context_, defs, nullptr, false, assetsOfTheirKind_);
    std::size_t count = 0;
    if (auto o = doc->find("objects"); o != doc->end()) {
      const In oi = top.At("objects");
      oi.Arr(*o);
      for (std::size_t i = 0; i < o->size(); ++i) {
        const std::string where = "objects[" + std::to_string(i) + "]";
        scene.Root(defs.Place((*o)[i], where, &count), where);
      }
    }
    scene.Fields();
    // Templates are checked now, against the scene they will be copied into, so
    // that a copy made mid-match can never fail: the scene's own, and those of
    // shared files that a field of the scene names.
    std::set<std::string> toCheck = scene.templatesUsed;
    for (const auto& [n, t] : defs.templates())
      if (t.file == fileLabel) toCheck.insert(n);
    std::set<std::string> checked;
    while (!toCheck.empty()) {
      const std::string n = *toCheck.begin();
      toCheck.erase(toCheck.begin());
      if (!checked.insert(n).second) continue;
      std::size_t copies = 0;
      json placed = defs.Place(json{{"copy", n}}, "templates." + n, &copies);
      Build t(context_, defs, &scene, false, assetsOfTheirKind_);
      t.Root(placed, "templates." + n);
      t.Fields();
      for (const std::string& more : t.templatesUsed) toCheck.insert(more);
      kept->templates[n] = std::move(placed);
    }
    sceneName_ = sceneName;
    fileLabel_ = fileLabel;
    kept_ = std::move(kept);
    out.objects = std::move(scene.objects);
    return out;
  } catch (const SceneError& e) {
    *error = Describe(sceneName, fileLabel, e);
  } catch (const std::exception& e) {
    // Nothing a file holds may take the game down; a fault of ours shows here.
    *error = "Scene \"" + sceneName + "\" (" + fileLabel + "): " + e.what();
  }
  return std::nullopt;
}

std::optional<std::vector<std::shared_ptr<GameObject>>> SceneLoader::BuildTemplate(const std::string& name,
                                                                                  std::string* error) {
  auto it = kept_->templates.find(name);
  if (!kept_->defs || it == kept_->templates.end()) {
    *error = "Scene \"" + sceneName_ + "\": no template named \"" + name + "\" that this scene uses";
    return std::nullopt;
  }
  try {
    // Every template was expanded and checked at load; this only builds it again.
    Build t(context_, *kept_->defs, nullptr, true, assetsOfTheirKind_);
    t.Root(it->second, "templates." + name);
    t.Fields();
    return std::move(t.objects);
  } catch (const SceneError& e) {
    *error = Describe(sceneName_, fileLabel_, e);
  } catch (const std::exception& e) {
    *error = "Scene \"" + sceneName_ + "\" (" + fileLabel_ + "): " + e.what();
  }
  return std::nullopt;
}

}  // namespace kick
