#pragma once
/// The skin selection screen: each side's skin type with a pair of arrows, and
/// its colour with three buttons. Each side shows its current type in all three
/// colours, so the colour is picked by looking; a marker shows the chosen one.
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class GameObject;
class Image;

class SkinSelection : public Component {
  KICK_COMPONENT(SkinSelection);

 public:
  Ref<Image> skinWhitePlayer;
  Ref<Image> skinHalfPlayer;
  Ref<Image> skinBlackPlayer;
  Ref<Image> skinWhiteAI;
  Ref<Image> skinHalfAI;
  Ref<Image> skinBlackAI;
  Ref<GameObject> whitePlayer;
  Ref<GameObject> halfPlayer;
  Ref<GameObject> blackPlayer;
  Ref<GameObject> whiteAI;
  Ref<GameObject> halfAI;
  Ref<GameObject> blackAI;

  void ButtonLeftTypePlayer();
  void ButtonRightTypePlayer();
  void ButtonLeftTypeAI();
  void ButtonRightTypeAI();
  void ButtonWhitePlayer();
  void ButtonHalfPlayer();
  void ButtonBlackPlayer();
  void ButtonWhiteAI();
  void ButtonHalfAI();
  void ButtonBlackAI();

  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void ChooseColour(bool player, int colour);
  /// Marks the side's stored colour; leaves the authored markers for a value
  /// that is no colour.
  void MarkStored(bool player);
};

}  // namespace kick
