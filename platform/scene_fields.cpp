// Reading a component's fields from its data, and checking the assets they name.
#include "platform/scene_build.h"

#include <string_view>

#include "platform/assets.h"
#include "platform/limits.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick::scene {

using json = nlohmann::json;

namespace {

// The length is compared first, or the subtraction would wrap around for a string shorter than the
// ending. Case matters: "a.PNG" does not end with ".png".
bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

/// Why a file cannot be what its field needs, from its name and first bytes, or nullptr.
const char* WrongFormat(AssetType kind, const std::string& path, const std::string& head) {
  // The file's ending picks the signature its first bytes must have. Kinds other than Picture are
  // treated as sound, so AssetType::Any must not get here; CheckAsset returns before that.
  if (kind == AssetType::Picture) {
    // rfind with position 0 can match at the very start only, which makes it a "starts with" test.
    if (EndsWith(path, ".png")) return head.rfind("\x89PNG\r\n\x1a\n", 0) == 0 ? nullptr : "is not a PNG file";
    // SVG is text that may open with a comment or blank space, so the marks are looked for
    // anywhere in the bytes read.
    if (EndsWith(path, ".svg")) return head.find("<svg") != std::string::npos || head.find("<?xml") != std::string::npos
                                           ? nullptr
                                           : "is not an SVG file";
    return "is not a picture (.svg or .png)";
  }
  // The four bytes between the two marks hold a size and are not compared. The marks end at byte
  // 12, hence the minimum length.
  if (EndsWith(path, ".wav"))
    return head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0 ? nullptr
                                                                                                    : "is not a WAV file";
  if (EndsWith(path, ".ogg")) return head.rfind("OggS", 0) == 0 ? nullptr : "is not an Ogg file";
  return "is not a sound (.wav or .ogg)";
}

}  // namespace

// The path is judged before the store is asked about it. Both that test and the one for existence
// run on every call, also for files whose format has already passed.
void Build::CheckAsset(const In& in, const std::string& path, AssetType kind) const {
  if (!AssetStore::IsSafeRelative(path)) in.Error("asset path \"" + path + "\" leaves the asset folder");
  if (!e_.assets.Exists(path)) in.Error("missing asset \"" + path + "\"");
  if (kind == AssetType::Any) return;
  // The decoders only run when a picture is drawn or a sound played; a file of the
  // wrong kind is found here instead, with its object and field. The game's assets
  // do not change while it runs, so a file that passed is not opened again on the
  // next load (every scene carries the catalogue's hundred-odd pictures).
  std::string key = path;
  // The kind is part of the key ("a.png|picture"), so passing as a picture does not let a file
  // through as a sound.
  key += kind == AssetType::Picture ? "|picture" : "|sound";
  if (assetsOfTheirKind_.count(key)) return;
  const auto head = e_.assets.ReadHead(path, 512);
  if (!head) in.Error("unreadable asset \"" + path + "\"");
  if (const char* wrong = WrongFormat(kind, path, *head)) in.Error("asset \"" + path + "\" " + wrong);
  if (kind == AssetType::Picture)
    if (const auto problem = ImageHeaderProblem(*head)) in.Error("asset \"" + path + "\" is " + *problem);
  // Reached only when every check has passed; a file that failed is examined again next time. The
  // set is held by reference, which is why a const method can add to it.
  assetsOfTheirKind_.insert(std::move(key));
}

// As in the other readers here, a missing key leaves the field at its default, while null clears
// it. Names resolve through FindObject: this build first, then the outer build or, if allowed, the
// live scene.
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

// The list replaces the default entries and does not add to them; an empty list leaves none.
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

// Null gives an empty Sprite and skips the asset check.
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

// The field states the kind it needs. With AssetType::Any, the path and the file's existence are
// checked but not its format.
void FieldReader::Asset(const char* name, std::string& path, AssetType type) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  path = in.Str(*j);
  b_.CheckAsset(in, path, type);
}

// Fills a list of its own, so the caller's field is assigned only after every picture has passed.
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

// Each inner list goes through SpriteList with its own index, so an error can point at the list
// and the picture in it.
void FieldReader::Field(const char* name, std::vector<std::vector<Sprite>>& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  in.Arr(*j);
  v.clear();
  for (std::size_t i = 0; i < j->size(); ++i) v.push_back(SpriteList((*j)[i], in.Index(i)));
}

// Checks just that the template exists and does not expand it. The name is noted in templatesUsed
// for the loader's later check against the scene.
void FieldReader::Field(const char* name, ObjectTemplate& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  v.name = in.Str(*j);
  if (!b_.defs().HasTemplate(v.name)) in.Error("no template named \"" + v.name + "\"");
  b_.templatesUsed.insert(v.name);
}

// Sets one bit per layer: layers 0 and 3 give 1 | 8 = 9. Naming a layer twice changes nothing, and
// an empty list gives a mask of 0.
void FieldReader::Field(const char* name, LayerMask& v) {
  const json* j = Get(name);
  if (!j) return;
  const In in = in_.At(name);
  in.Arr(*j);
  v.bits = 0;
  for (std::size_t i = 0; i < j->size(); ++i) v.bits |= 1u << b_.defs().Layer(in.Index(i), (*j)[i]);
}

// Stores the layer's number itself, not a bit as in a mask.
void FieldReader::Layer(const char* name, int& layer) {
  if (const json* j = Get(name)) layer = b_.defs().Layer(in_.At(name), *j);
}

void FieldReader::Field(const char* name, std::vector<HandlerBinding>& v, BindingValue value) {
  if (const json* j = Get(name)) v = b_.Bindings(*j, in_.At(name), value == BindingValue::SliderValue);
}

// The label must match exactly; its position in `labels` becomes the value, so that order has to
// agree with the enum's.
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
  // Reached when no label matched. Three labels read "a, b or c", two read "a or b".
  std::string want;
  for (std::size_t i = 0; i < labels.size(); ++i)
    want += (i == 0 ? "" : i + 1 == labels.size() ? " or " : ", ") + std::string(labels[i]);
  in.Error("expected " + want + ", got \"" + s + "\"");
}

// The data names an object and the field's type selects the component on it. That component may
// still be waiting for its own fields, but it is attached already, so two components can refer to
// each other.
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

}  // namespace kick::scene
