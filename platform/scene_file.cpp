/*
 * Turns scene JSON into new game objects and keeps the scene's expanded templates for copies made
 * during play. A scene name leads to a bounded file read and then to BuildFromText, which expands
 * each entry through Definitions and hands it to a Build, all roots first and fields after.
 * Templates get a trial build before the loader's own state is replaced, so BuildTemplate works
 * from the last scene that loaded successfully.
 */
#include "platform/scene_file.h"

#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/json_read.h"
#include "platform/limits.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/scene_build.h"
#include "platform/scene_compose.h"
#include "platform/scene_values.h"

namespace kick {

using json = nlohmann::json;
using scene::Build;
using scene::Definitions;
using scene::In;
using scene::SceneError;

namespace {

// A file named by the error wins over the scene's own, and empty parts are left out. For example:
// Scene "Menu" (scenes/Menu.json): object "Ball", field "size": expected a number, got a string.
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

// Starts with an empty Kept so that BuildTemplate can look into kept_ before any scene has loaded.
SceneLoader::SceneLoader(SceneContext context) : context_(std::move(context)), kept_(std::make_unique<Kept>()) {}
// Defined here because destroying the unique_ptr needs the complete Kept, which the header only
// declares.
SceneLoader::~SceneLoader() = default;

// The length must be 1 to 127 bytes. Two dots in a row are refused anywhere, so "cup.final" passes
// while "cup..final" does not.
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
    // Also fails when the document is not an object, so the find calls below have one to work on.
    top.Keys(*doc, {"gravity", "layers", "include", "templates", "objects"});
    BuiltScene out;
    if (auto g = doc->find("gravity"); g != doc->end()) {
      out.gravity = top.At("gravity").V2(*g);
      if (!(std::fabs(out.gravity.x) <= Physics::kMaxGravity && std::fabs(out.gravity.y) <= Physics::kMaxGravity))
        top.At("gravity").Error("gravity must be within 1000 on each axis");
    }
    // Held locally until everything has passed; an exception drops it and leaves kept_ as it was.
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
    // The scene's own templates are checked even when no field names them, because a copy may be
    // asked for by name later.
    for (const auto& [n, t] : defs.templates())
      if (t.file == fileLabel) toCheck.insert(n);
    std::set<std::string> checked;
    while (!toCheck.empty()) {
      const std::string n = *toCheck.begin();
      toCheck.erase(toCheck.begin());
      // Templates may name each other. If A names B and B names A, A is checked and adds B, B adds
      // A again, and this skip empties the set instead of looping forever.
      if (!checked.insert(n).second) continue;
      std::size_t copies = 0;
      json placed = defs.Place(json{{"copy", n}}, "templates." + n, &copies);
      // A trial only: the objects built here are never handed out, and just the expanded JSON is
      // kept.
      Build t(context_, defs, &scene, false, assetsOfTheirKind_);
      t.Root(placed, "templates." + n);
      t.Fields();
      for (const std::string& more : t.templatesUsed) toCheck.insert(more);
      kept->templates[n] = std::move(placed);
    }
    // Reached only once every check has passed; until here the name, label and templates still
    // belong to the previous scene.
    sceneName_ = sceneName;
    fileLabel_ = fileLabel;
    kept_ = std::move(kept);
    // Taken last, since the trial builds above were given a pointer to scene.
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
    // The move is needed because t.objects is a member, which a plain return would copy.
    return std::move(t.objects);
  } catch (const SceneError& e) {
    *error = Describe(sceneName_, fileLabel_, e);
  } catch (const std::exception& e) {
    *error = "Scene \"" + sceneName_ + "\" (" + fileLabel_ + "): " + e.what();
  }
  return std::nullopt;
}

}  // namespace kick
