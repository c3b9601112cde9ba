#pragma once
/// The team selection screen: both sides' team, name plate and gender, each with a
/// pair of arrows. It keeps nothing itself: every frame it shows what the store holds.
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class Image;

class TeamSelection : public Component {
  KICK_COMPONENT(TeamSelection);

 public:
  Ref<Image> genderPlayer;
  Ref<Image> teamFlagPlayer;
  Ref<Image> teamNamePlayer;
  Ref<Image> genderAI;
  Ref<Image> teamFlagAI;
  Ref<Image> teamNameAI;

  void ButtonLeftGenderPlayer();
  void ButtonRightGenderPlayer();
  void ButtonLeftFlagPlayer();
  void ButtonRightFlagPlayer();
  void ButtonLeftNamePlayer();
  void ButtonRightNamePlayer();
  void ButtonLeftGenderAI();
  void ButtonRightGenderAI();
  void ButtonLeftFlagAI();
  void ButtonRightFlagAI();
  void ButtonLeftNameAI();
  void ButtonRightNameAI();

  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace kick
