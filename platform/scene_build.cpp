// Building one object tree from its data: objects, their components and the
// handler bindings between them.
#include "platform/scene_build.h"

#include <string>

#include "platform/engine_components.h"
#include "platform/limits.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace kick::scene {

using json = nlohmann::json;

// Takes the entries in order and stops at the first bad one: Error leaves by throwing, and the
// lines after each check use o, cls and h.info without testing them again. It is reached through
// FieldReader while Fields() runs, so a binding may name an object that stands later in the data
// than its own.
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
    // Knowing the class is not enough, the target must carry such a component. AddComponent has
    // attached them all by now, so their order in the data does not matter.
    if (!o->FindComponent(h.component)) b.At("component").Error("object \"" + target + "\" has no " + h.component);
    h.info = cls->FindHandler(h.method);
    if (!h.info) b.At("method").Error("class " + h.component + " has no handler \"" + h.method + "\"");
    const In a = b.At("arg");
    const bool hasArg = e.contains("arg");
    // The handler's declared argument kind decides whether "arg" is required, refused or, for a
    // slider's field, optional.
    switch (h.info->arg) {
      case ArgKind::None:
        if (hasArg) a.Error(h.method + " takes no argument");
        break;
      case ArgKind::Int:
        if (!hasArg) a.Error(h.method + " needs an integer argument");
        h.arg = static_cast<int>(a.Int(e["arg"]));
        break;
      case ArgKind::Float:
        // With sliderValue set the number may be left out, and h.arg then keeps its default state.
        // A number that is given is still read and stored.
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

// Attaches the component at once but only queues its fields, so that references among components
// can be resolved when everything exists. `fields` is kept as a pointer and must point into JSON
// that outlives the queue; Root keeps that data in data_.
void Build::AddComponent(GameObject& o, const std::string& cls, const json* fields, const In& in, bool shorthand) {
  const ComponentClass* k = e_.registry.Find(cls);
  if (!k) in.At(shorthand ? "" : "class").Error("unknown class \"" + cls + "\"");
  // Tree reads "ui" before it adds components, so a layout in the data is already on the object
  // here.
  if (k->uiElement && !o.ui()) Fail(in.obj, "ui", "a UI element needs a \"ui\" layout");
  if (o.components().size() >= limits::kMaxComponentsPerObject)
    in.Error("an object has at most " + std::to_string(limits::kMaxComponentsPerObject) + " components");
  auto comp = k->make();
  // Tested before Adopt, or the lookup would find the new Body itself.
  if (dynamic_cast<Body*>(comp.get()) && o.GetComponent<Body>()) in.Error("an object has at most one Body");
  o.Adopt(comp, k->name);
  // The stored place is where later field errors point: a shorthand holds its fields directly, the
  // long form under "fields".
  pending_.push_back({comp, fields, shorthand ? in : in.At("fields"), shorthand});
}

// `where` locates the object until its name is known; from then on errors go by the name. Each
// object is registered and fully placed before its children are built, so objects lists parents
// ahead of their children.
void Build::Tree(const json& j, GameObject* parent, const std::string& where) {
  In top{"", where};
  top.Obj(j);
  if (!j.contains("name")) top.Error("an object needs a \"name\"");
  const std::string name = top.At("name").Str(j["name"]);
  if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos)
    Fail(name, "name", "object names are non-empty and have no spaces");
  // Names clash within this build only. An object of the outer build may have the same name, and
  // FindObject then returns the one here.
  if (byName_.count(name)) Fail(name, "name", "two objects share this name");
  In in{name, ""};
  // Besides the fixed keys, each engine component's shorthand key is accepted; without the extra
  // test they would be reported as unknown.
  in.Keys(j, {"name", "tag", "active", "position", "rotation", "ui", "components", "children"}, [](std::string_view key) {
    for (const EngineComponent& s : EngineComponents())
      if (key == s.key) return true;
    return false;
  });

  auto o = e_.newObject(name);
  GameObject* raw = o.get();
  // The map holds a bare pointer for lookups; the shared_ptr that keeps the object alive goes into
  // objects.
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
  // Read now and not queued like component fields, because AddComponent refuses a UI element on an
  // object without a layout. Keys left out keep the defaults of UiLayout.
  if (auto it = j.find("ui"); it != j.end()) {
    UiLayout l;
    FieldReader r(*this, in.At("ui").Obj(*it), in.At("ui"));
    VisitLayoutFields(r, l);
    r.CheckAllUsed();
    if (auto problem = CheckLayoutLimits(l)) in.At("ui").At(problem->field).Error(problem->message);
    o->ui() = l;
  }
  // Shorthand components are attached in the order of this table, whatever the order of the keys
  // in the data, and ahead of those under "components".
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
      // Stays null when the entry has no "fields"; Fields() then reads from an empty object.
      const json* fields = nullptr;
      if (auto f = e.find("fields"); f != e.end()) fields = &c.At("fields").Obj(*f);
      AddComponent(*o, c.At("class").Str(e["class"]), fields, c, false);
      // The last pending entry is the component AddComponent has just queued, so nothing may be
      // queued between the two calls. A shorthand's "enabled" is read in Fields() instead.
      if (auto en = e.find("enabled"); en != e.end()) pending_.back().c->SetEnabled(c.At("enabled").Bool(*en));
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    const In c = in.At("children");
    c.Arr(*it);
    // The path serves a child whose name is missing or bad: the second child of "Door" is reported
    // at "Door.children[1]".
    for (std::size_t i = 0; i < it->size(); ++i) Tree((*it)[i], raw, name + ".children[" + std::to_string(i) + "]");
  }
}

// Has to run after the Root calls, when byName_ and the component lists are complete. A component
// without data still goes through the reader and both limit checks, so its defaults are tested as
// well.
void Build::Fields() {
  static const json kEmpty = json::object();
  for (Pending& p : pending_) {
    const json& data = p.fields ? *p.fields : kEmpty;
    FieldReader r(*this, data, p.in);
    if (p.shorthand) {
      // Marks the key as known, or CheckAllUsed would reject it as no field of the class.
      r.Accept("enabled");
      if (auto en = data.find("enabled"); en != data.end()) p.c->SetEnabled(p.in.At("enabled").Bool(*en));
    }
    p.c->VisitFields(r);
    // Only meaningful after VisitFields, which marks the keys it asks for as seen. The checks
    // below need the filled component too.
    r.CheckAllUsed();
    if (auto problem = p.c->CheckFields()) p.in.At(problem->field).Error(problem->message);
    if (auto problem = CheckDrawLimits(*p.c)) p.in.At(problem->field).Error(problem->message);
  }
}

}  // namespace kick::scene
