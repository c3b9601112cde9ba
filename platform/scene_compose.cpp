/*
 * Gathers the layer names and templates that a scene and its included files declare, then expands
 * objects that copy templates into plain trees. Read has to finish first, since Layer and Place
 * look only at what is stored. Place goes down a tree through PlaceAt; for each object Resolve
 * follows its chain of copies, Substitute fills in the copy's name and MergeOver lays the object's
 * own data on the template's. The object count belongs to the caller and the expanded size to
 * Definitions, so both can add up over several Place calls.
 */
#include "platform/scene_compose.h"

#include "platform/assets.h"
#include "platform/fields.h"
#include "platform/json_read.h"
#include "platform/limits.h"

namespace kick::scene {

namespace {

/// A template that copies a template that copies ... this deep is a loop.
constexpr int kMaxCopyDepth = 16;
/// Object trees nest this deep at most, copies included.
constexpr int kMaxObjectDepth = 32;
/// Copies of copies multiply; a scene past this many objects is a mistake in data.
constexpr std::size_t kMaxObjects = 5000;
// The scene is read at depth 0, so a chain of four included files is accepted and an "include"
// entry in the fourth fails.
constexpr int kMaxIncludeDepth = 4;
constexpr const char* kNamePlaceholder = "${name}";

/// Every "${name}" in the strings of a template becomes the name of its copy,
/// so a copy's children and the references to them get names of their own.
void Substitute(json& j, const std::string& name) {
  // Changes string values at any depth; the keys of objects stay as they are.
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    bool changed = false;
    // The search goes on behind the inserted name, so a name that itself contains the placeholder
    // cannot keep the loop going. With "Door", "${name}_lamp" becomes "Door_lamp" and the search
    // resumes at index 4.
    for (std::size_t at = s.find(kNamePlaceholder); at != std::string::npos; at = s.find(kNamePlaceholder, at + name.size())) {
      s.replace(at, std::char_traits<char>::length(kNamePlaceholder), name);
      changed = true;
    }
    if (changed) j = s;
  } else if (j.is_array() || j.is_object()) {
    for (auto& v : j) Substitute(v, name);
  }
}

using Match = bool (*)(const json& baseEntry, const json& overEntry, std::size_t baseIndex, std::size_t overIndex);

// Keeps the base's entries in their order, merges each overriding entry into the first one that
// matches and appends the rest. Classes A, B overridden by B, C give A, the merged B, then C. If
// either side is not an array, the override replaces the base.
json MergeEntries(const json& base, const json& over, Match match) {
  if (!base.is_array() || !over.is_array()) return over;
  json out = base;
  for (std::size_t i = 0; i < over.size(); ++i) {
    bool merged = false;
    for (std::size_t k = 0; k < out.size() && !merged; ++k) {
      if (match(out[k], over[i], k, i)) {
        // An empty object merges without changing anything, so {} can stand for the first collider
        // when just the second is to be overridden.
        out[k] = MergeOver(out[k], over[i]);
        merged = true;
      }
    }
    if (!merged) out.push_back(over[i]);
  }
  return out;
}

// An entry without the key matches nothing and is therefore appended.
bool SameKey(const json& a, const json& b, const char* key) {
  return a.is_object() && b.is_object() && a.contains(key) && b.contains(key) && a[key] == b[key];
}

}  // namespace

// Keys found only in the base survive. A null in `over` replaces the value and does not remove the
// key. The three special lists are recognized by key at every depth of the recursion.
json MergeOver(const json& base, const json& over) {
  if (!base.is_object() || !over.is_object()) return over;
  json out = base;
  for (auto it = over.begin(); it != over.end(); ++it) {
    const std::string& k = it.key();
    auto b = out.find(k);
    if (b == out.end()) {
      out[k] = *it;
    } else if (k == "components") {
      *b = MergeEntries(*b, *it, [](const json& x, const json& y, std::size_t, std::size_t) { return SameKey(x, y, "class"); });
    } else if (k == "colliders") {
      *b = MergeEntries(*b, *it, [](const json&, const json&, std::size_t bi, std::size_t oi) { return bi == oi; });
    } else if (k == "children") {
      *b = MergeEntries(*b, *it, [](const json& x, const json& y, std::size_t, std::size_t) { return SameKey(x, y, "name"); });
    } else {
      *b = MergeOver(*b, *it);
    }
  }
  return out;
}

// Keeps a reference to the store, which has to outlive this object.
Definitions::Definitions(const AssetStore& assets, std::string sceneFile)
    : assets_(assets), sceneFile_(std::move(sceneFile)) {}

// Included files are read in full, depth first, before the document's own layers and templates. A
// name that clashes is thus reported in the file that comes later in this order.
void Definitions::Read(const json& doc, const std::string& file, int includeDepth) {
  const In top{"", ""};
  auto inFile = [&](auto&& fn) {
    try {
      fn();
    } catch (SceneError& e) {
      // The first file set on an error stays, so a problem deep in an include is not blamed on the
      // files around it. An empty file stands for the scene's own.
      if (e.file.empty() && file != sceneFile_) e.file = file;
      throw;
    }
  };
  if (auto inc = doc.find("include"); inc != doc.end()) {
    const In ii = top.At("include");
    inFile([&] { ii.Arr(*inc); });
    for (std::size_t i = 0; i < inc->size(); ++i) {
      std::string path;
      inFile([&] { path = ii.Index(i).Str((*inc)[i]); });
      // Thrown outside inFile, so it fills in the file itself. It points at the "include" entry of
      // the including file.
      auto fail = [&](const std::string& msg) {
        SceneError e{"", ii.Index(i).field, msg, file == sceneFile_ ? "" : file};
        throw e;
      };
      if (!AssetStore::IsSafeRelative(path)) fail("asset path \"" + path + "\" leaves the asset folder");
      if (includeDepth >= kMaxIncludeDepth) fail("included files nest deeper than " + std::to_string(kMaxIncludeDepth));
      // A file is read once even if several others include it; a second reading would fail on its
      // templates' names. This also ends a circle of files that include each other.
      if (!included_.insert(path).second) continue;
      ReadFailure failure;
      auto text = assets_.Read(path, limits::kMaxSceneFileBytes, &failure);
      if (!text) fail(failure.missing ? "missing template file \"" + path + "\"" : "template file \"" + path + "\": " + failure.why);
      std::string error;
      auto shared = ParseJson(*text, &error);
      if (!shared) throw SceneError{"", "", error, path};
      inFile([&] {
        try {
          In{"", ""}.Keys(*shared, {"include", "layers", "templates"});
        } catch (SceneError& e) {
          // Names the included file before the enclosing inFile can put the including one there.
          e.file = path;
          throw;
        }
      });
      Read(*shared, path, includeDepth + 1);
    }
  }
  inFile([&] {
    if (auto l = doc.find("layers"); l != doc.end()) {
      const In li = top.At("layers");
      li.Obj(*l);
      for (auto it = l->begin(); it != l->end(); ++it) {
        const In at = li.At(it.key());
        const int n = at.Int(*it);
        if (n < 0 || n >= kLayerCount) at.Error("layers are 0..15");
        if (it.key().empty() || (it.key()[0] >= '0' && it.key()[0] <= '9')) at.Error("a layer name starts with a letter");
        // Repeating the same pair is fine, so several files may declare the layers they share.
        // After "wall": 3, both "wall": 4 and "door": 3 fail, which keeps names and numbers one to
        // one.
        if (auto old = layers_.find(it.key()); old != layers_.end() && old->second != n)
          at.Error("layer \"" + it.key() + "\" is already layer " + std::to_string(old->second));
        if (auto old = layerNames_.find(n); old != layerNames_.end() && old->second != it.key())
          at.Error("layer " + std::to_string(n) + " is already named \"" + old->second + "\"");
        layers_[it.key()] = n;
        layerNames_[n] = it.key();
      }
    }
    if (auto t = doc.find("templates"); t != doc.end()) {
      const In ti = top.At("templates");
      ti.Arr(*t);
      for (std::size_t i = 0; i < t->size(); ++i) {
        const json& tj = (*t)[i];
        const In at = ti.Index(i);
        at.Obj(tj);
        if (!tj.contains("name")) at.Error("a template needs a \"name\"");
        const std::string n = at.At("name").Str(tj["name"]);
        if (templates_.count(n)) Fail(n, "name", "two templates share this name");
        // The body is stored unexpanded, so a template may copy one that is declared after it.
        templates_[n] = {tj, file};
      }
    }
  });
}

// A name must have been declared, a number need not be. The result is within 0..15, which the
// layer mask relies on for its shift.
int Definitions::Layer(const In& in, const json& v) const {
  if (v.is_string()) {
    const std::string name = v.get<std::string>();
    auto it = layers_.find(name);
    if (it == layers_.end()) in.Error("no layer named \"" + name + "\" (declare it under \"layers\")");
    return it->second;
  }
  if (!v.is_number_integer()) in.Wrong("a layer name or number", v);
  const int n = in.Int(v);
  if (n < 0 || n >= kLayerCount) in.Error("layers are 0..15");
  return n;
}

// Flattens the chain of copies of this one node and leaves its children to PlaceAt. `file`
// receives the first template file on the chain that is not the scene, even if a later step
// throws. `outerName` is null for the placed object and set for the templates below it.
json Definitions::Resolve(const json& node, const std::string& where, int depth, std::string* file,
                          const std::string* outerName) const {
  auto c = node.find("copy");
  if (c == node.end()) return node;
  const std::string who = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "";
  const In in{who, where.empty() ? "copy" : where + ".copy"};
  const std::string name = in.Str(*c);
  auto t = templates_.find(name);
  if (t == templates_.end()) in.Error("no template named \"" + name + "\"");
  // Without this limit a template that copies itself would recurse without end.
  if (depth >= kMaxCopyDepth) in.Error("copies nest deeper than " + std::to_string(kMaxCopyDepth) + " (does a template copy itself?)");
  json body = t->second.body;
  // A template that copies a template is one copy: "${name}" all the way down is
  // the name of the object placed in the scene.
  const std::string copyName = outerName ? *outerName : who.empty() ? name : who;
  // If "Gate" copies a template that copies another, "${name}_lamp" in either body becomes
  // "Gate_lamp". Only the template's body is filled in, not the data of the node that copies it.
  Substitute(body, copyName);
  if (file->empty() && t->second.file != sceneFile_) *file = t->second.file;
  json base = Resolve(body, "", depth + 1, file, &copyName);
  json over = node;
  // Dropped so that the merged result is a plain object; the base has lost its own "copy" the same
  // way.
  over.erase("copy");
  return MergeOver(base, over);
}

// About what a node costs in memory, its children aside (they are placed, and
// counted, on their own).
static std::size_t ExpandedBytes(const json& node, bool top = true) {
  // Each value counts 16 bytes plus its text and keys: {"a": "bc"} comes to 16 + 1 + 16 + 2 = 35.
  std::size_t bytes = 16;
  if (node.is_string()) return bytes + node.get_ref<const std::string&>().size();
  if (node.is_array()) {
    for (const json& v : node) bytes += ExpandedBytes(v, false);
  } else if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      // Skipped for the object itself only; a key of this name deeper inside is counted like the
      // others.
      if (top && it.key() == "children") continue;
      bytes += it.key().size() + ExpandedBytes(it.value(), false);
    }
  }
  return bytes;
}

json Definitions::PlaceAt(const json& node, const std::string& where, int depth, std::size_t* count) const {
  if (!node.is_object()) return node;  // the object builder names the fault
  if (depth > kMaxObjectDepth) In{"", where}.Error("objects nest deeper than " + std::to_string(kMaxObjectDepth));
  // Counted before the copy is expanded, so object 5001 fails without that work.
  if (++*count > kMaxObjects) In{"", where}.Error("more than " + std::to_string(kMaxObjects) + " objects");
  std::string file;
  json out;
  try {
    out = Resolve(node, "", 0, &file, nullptr);
  } catch (SceneError& e) {
    // Resolve may have set `file` before it threw, and the error then names the template's file.
    if (e.file.empty()) e.file = file;
    throw;
  }
  // Adds up over all objects placed by this Definitions and is tested before the children are
  // expanded, so growth through copies is stopped early.
  expandedBytes_ += ExpandedBytes(out);
  if (expandedBytes_ > limits::kMaxExpandedBytes)
    In{"", where}.Error("the scene's objects and copies come to more than " + ByteCount(limits::kMaxExpandedBytes));
  // Children are expanded after their parent, because they may come from its template and may be
  // copies themselves.
  if (auto ch = out.find("children"); ch != out.end() && ch->is_array()) {
    for (std::size_t i = 0; i < ch->size(); ++i)
      (*ch)[i] = PlaceAt((*ch)[i], where + ".children[" + std::to_string(i) + "]", depth + 1, count);
  }
  return out;
}

// The caller sets the count to its starting value and passes the same one for each root object of
// a scene.
json Definitions::Place(const json& node, const std::string& where, std::size_t* count) const {
  return PlaceAt(node, where, 0, count);
}

}  // namespace kick::scene
