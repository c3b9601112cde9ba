#pragma once
/// Draws a character moving: a run, a jump, a kick, a header, a landing and a
/// stagger, facing the way it runs. It reads what the character's own
/// component exposes (`Player` or `AI` on the same object: velocity, ground
/// test, on or off, shots) and the head sensor's headers, and writes drawing
/// state only: the part sprites' pictures, offsets, turns, sizes and mirroring.
/// No body, collider or rule sees any of it.
///
/// The character's own sprite keeps the skin the match chose (the HUD and the
/// rules' checks see it); when the art tool drew that skin as parts
/// (sprites/rig/<skin>/...), the parts are drawn instead and the sprite is
/// hidden. A sprite without parts is moved whole.
#include <array>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "players/motion.h"

namespace kick {

class GameObject;
class SpriteRenderer;

class CharacterMotion : public Component {
  KICK_COMPONENT(CharacterMotion);
  static constexpr bool kDrawingOnly = true;

 public:
  /// The way the character plays, which it faces when standing: 1 right, -1 left.
  std::int32_t facing = 1;
  /// The part sprites, drawn in this order (children of the character at its origin).
  Ref<SpriteRenderer> armBack, armFront, legBack, legFront, body, number;
  /// The object whose `netHeadPlayer` or `netHeadAI` counts this character's headers.
  Ref<GameObject> headSensor;

  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

  const motion::State& state() const { return state_; }
  const motion::Pose& pose() const { return pose_; }
  /// Whether the skin in use was drawn as parts.
  bool usesParts() const { return parts_; }

 private:
  void Dress(const std::string& skinPath);
  motion::Signals Read() const;
  void Apply();
  void ApplyWhole(SpriteRenderer& own);

  motion::State state_;
  motion::Pose pose_;
  std::string skin_;
  bool dressed_ = false;
  bool pastFirst_ = false;
  bool parts_ = false;
  bool female_ = false;
  std::int32_t build_ = 1;
  float legLength_ = 90;
  // Found once: the character's own sprite, its rules' component and its head sensor.
  Ref<SpriteRenderer> own_;
  Ref<Component> rules_;
  Ref<Component> head_;
  Vec2 ownSize_{1, 1};
};

}  // namespace kick
