#pragma once
/// The scene loader's own helpers (not for game code): what a scene file gathers
/// before its objects are built (named physics layers, templates of its own and of
/// shared template files), and the expansion of copies of templates with overrides
/// into plain object trees.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/scene_values.h"

namespace kick {
class AssetStore;
}

namespace kick::scene {

/// Where a template came from, so that a problem inside it names the right file.
struct TemplateDef {
  json body;
  std::string file;
};

class Definitions {
 public:
  Definitions(const AssetStore& assets, std::string sceneFile);

  /// Reads "layers", "include" and "templates" of a scene or shared file.
  void Read(const json& doc, const std::string& file, int includeDepth = 0);

  /// A layer number from data: a number 0..15 or a declared layer name.
  int Layer(const In& in, const json& v) const;
  const std::map<std::string, TemplateDef, std::less<>>& templates() const { return templates_; }
  bool HasTemplate(const std::string& name) const { return templates_.count(name) > 0; }

  /// An object of data with every copy in it (itself, its children, theirs)
  /// expanded into plain objects. `count` adds up the objects of one scene.
  json Place(const json& node, const std::string& where, std::size_t* count) const;

 private:
  json Resolve(const json& node, const std::string& where, int depth, std::string* file,
               const std::string* outerName) const;
  json PlaceAt(const json& node, const std::string& where, int depth, std::size_t* count) const;

  const AssetStore& assets_;
  std::string sceneFile_;
  std::map<std::string, int, std::less<>> layers_;
  std::map<int, std::string> layerNames_;
  std::map<std::string, TemplateDef, std::less<>> templates_;
  std::set<std::string> included_;
  // What the copies placed so far expand to, against limits::kMaxExpandedBytes.
  mutable std::size_t expandedBytes_ = 0;
};

/// Lays `over` on `base`: objects key by key, deeper objects recursively; arrays
/// replace, except an object's "components" (matched by "class"), "colliders"
/// (by position) and "children" (by "name"), which merge entry by entry.
json MergeOver(const json& base, const json& over);

}  // namespace kick::scene
