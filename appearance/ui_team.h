#pragma once
/// The appearance catalogue: every sprite that shows a selection (six flags, six
/// name plates, two gender icons, and 36 skin arrays by team, gender and skin
/// colour, each with one sprite per skin type), and the lookup rule that turns a
/// side's five choices into sprites. The first catalogue of a run survives every
/// scene load; a later one removes itself as it is created, so any scene may
/// carry one and be opened first.
#include <array>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class UITeam : public Component {
  KICK_COMPONENT(UITeam);

 public:
  /// The live catalogue; empty until the first one is created.
  static Ref<UITeam> instance;
  /// Element i - 1 is the flag of team i.
  std::vector<Sprite> nationalTeamFlag;
  /// Element n - 1 is name plate n.
  std::vector<Sprite> nationalTeamNames;
  /// Element 0 the male icon, element 1 the female icon.
  std::vector<Sprite> gender;
  /// Element k - 1 is the sprite of skin type k. By team, then male before
  /// female, then white, half, black.
  std::vector<Sprite> japanMaleWhite;
  std::vector<Sprite> japanMaleHalf;
  std::vector<Sprite> japanMaleBlack;
  std::vector<Sprite> japanFemaleWhite;
  std::vector<Sprite> japanFemaleHalf;
  std::vector<Sprite> japanFemaleBlack;
  std::vector<Sprite> serbiaMaleWhite;
  std::vector<Sprite> serbiaMaleHalf;
  std::vector<Sprite> serbiaMaleBlack;
  std::vector<Sprite> serbiaFemaleWhite;
  std::vector<Sprite> serbiaFemaleHalf;
  std::vector<Sprite> serbiaFemaleBlack;
  std::vector<Sprite> southafricaMaleWhite;
  std::vector<Sprite> southafricaMaleHalf;
  std::vector<Sprite> southafricaMaleBlack;
  std::vector<Sprite> southafricaFemaleWhite;
  std::vector<Sprite> southafricaFemaleHalf;
  std::vector<Sprite> southafricaFemaleBlack;
  std::vector<Sprite> spainMaleWhite;
  std::vector<Sprite> spainMaleHalf;
  std::vector<Sprite> spainMaleBlack;
  std::vector<Sprite> spainFemaleWhite;
  std::vector<Sprite> spainFemaleHalf;
  std::vector<Sprite> spainFemaleBlack;
  std::vector<Sprite> ukraineMaleWhite;
  std::vector<Sprite> ukraineMaleHalf;
  std::vector<Sprite> ukraineMaleBlack;
  std::vector<Sprite> ukraineFemaleWhite;
  std::vector<Sprite> ukraineFemaleHalf;
  std::vector<Sprite> ukraineFemaleBlack;
  std::vector<Sprite> usaMaleWhite;
  std::vector<Sprite> usaMaleHalf;
  std::vector<Sprite> usaMaleBlack;
  std::vector<Sprite> usaFemaleWhite;
  std::vector<Sprite> usaFemaleHalf;
  std::vector<Sprite> usaFemaleBlack;

  /// The skin array of team t (1..6), gender g (1..2) and colour c (1..3), or
  /// nullptr when they match none.
  const std::vector<Sprite>* SkinArray(int t, int g, int c) const;

  void OnCreate() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  static const std::array<std::vector<Sprite> UITeam::*, 36> kSkinArrays;
};

}  // namespace kick
