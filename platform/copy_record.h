#pragma once
/// What a template's copy was made as, so that the engine can keep a removed
/// copy and hand it out again as the next one without asking for memory (a goal
/// places the same celebration every time). Only copies made wholly of classes
/// that allow it are recorded (ComponentHooks::reusable).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fields.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

/// Every field of one component, in the order its class visits them, and a way
/// to write them back. Writing back assigns into the fields' own storage, which
/// held these very values once, so a string or list keeps the room it had.
class FieldTape {
 public:
  void Record(Component& c);
  void Restore(Component& c) const;

 private:
  class Recorder;
  class Restorer;
  std::vector<std::int32_t> ints_;  // ints, layers and the positions of enum values
  std::vector<float> floats_;
  std::vector<std::uint8_t> bools_;
  std::vector<std::string> strings_;  // strings and asset paths
  std::vector<Vec2> vec2s_;
  std::vector<Color> colors_;
  std::vector<std::vector<std::string>> stringLists_;
  std::vector<std::vector<Vec2>> pointLists_;
  std::vector<Ref<GameObject>> objects_;
  std::vector<std::vector<Ref<GameObject>>> objectLists_;
  std::vector<Sprite> sprites_;
  std::vector<std::vector<Sprite>> spriteLists_;
  std::vector<std::vector<std::vector<Sprite>>> spriteTables_;
  std::vector<ObjectTemplate> templates_;
  std::vector<LayerMask> masks_;
  std::vector<std::vector<HandlerBinding>> bindings_;
  std::vector<Ref<Component>> components_;
};

struct CopyRecord {
  /// One object of the copy, as it was made; the root comes first, parents
  /// before their children.
  struct Node {
    GameObject* object = nullptr;
    int parent = -1;  // index into nodes, -1 for the root
    std::string tag;
    bool active = true;
    std::optional<UiLayout> ui;
    Vec3 local;
    float rotation = 0;
    std::vector<GameObject*> children;
    std::vector<Component*> components;
  };
  std::string templateName;
  std::vector<Node> nodes;
  /// Per component of the copy, in node order.
  std::vector<std::uint8_t> enabled;
  std::vector<FieldTape> tapes;
  /// Owns the copy's objects while it waits to be handed out again.
  std::vector<std::shared_ptr<GameObject>> kept;
};

}  // namespace kick
