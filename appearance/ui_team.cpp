/*
 * Keeps one sprite catalogue for the whole run and finds the skin sprites that fit a team, gender
 * and colour. OnCreate decides which component becomes the shared instance and puts it in the
 * static handle. SkinArray reads a static table of member pointers, so the one table serves
 * whichever catalogue it is called on. The table's order and the index formula form a single rule:
 * change one and the other must follow.
 */
#include "appearance/ui_team.h"

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

Ref<UITeam> UITeam::instance;

// In the order the catalogue declares them: position 6 (t - 1) + 3 (g - 1) + (c - 1).
const std::array<std::vector<Sprite> UITeam::*, 36> UITeam::kSkinArrays = {
    &UITeam::japanMaleWhite,
    &UITeam::japanMaleHalf,
    &UITeam::japanMaleBlack,
    &UITeam::japanFemaleWhite,
    &UITeam::japanFemaleHalf,
    &UITeam::japanFemaleBlack,
    &UITeam::serbiaMaleWhite,
    &UITeam::serbiaMaleHalf,
    &UITeam::serbiaMaleBlack,
    &UITeam::serbiaFemaleWhite,
    &UITeam::serbiaFemaleHalf,
    &UITeam::serbiaFemaleBlack,
    &UITeam::southafricaMaleWhite,
    &UITeam::southafricaMaleHalf,
    &UITeam::southafricaMaleBlack,
    &UITeam::southafricaFemaleWhite,
    &UITeam::southafricaFemaleHalf,
    &UITeam::southafricaFemaleBlack,
    &UITeam::spainMaleWhite,
    &UITeam::spainMaleHalf,
    &UITeam::spainMaleBlack,
    &UITeam::spainFemaleWhite,
    &UITeam::spainFemaleHalf,
    &UITeam::spainFemaleBlack,
    &UITeam::ukraineMaleWhite,
    &UITeam::ukraineMaleHalf,
    &UITeam::ukraineMaleBlack,
    &UITeam::ukraineFemaleWhite,
    &UITeam::ukraineFemaleHalf,
    &UITeam::ukraineFemaleBlack,
    &UITeam::usaMaleWhite,
    &UITeam::usaMaleHalf,
    &UITeam::usaMaleBlack,
    &UITeam::usaFemaleWhite,
    &UITeam::usaFemaleHalf,
    &UITeam::usaFemaleBlack
};

// A team spans six entries, two genders of three colours each. South Africa, female, white is (3,
// 2, 1): 6 * 2 + 3 * 1 + 0 = 15, the entry southafricaFemaleWhite. The largest input, (6, 2, 3),
// gives 35, the last entry. The pointer leads into this catalogue, so it is valid only while the
// object lives.
const std::vector<Sprite>* UITeam::SkinArray(int t, int g, int c) const {
  // Each number is checked by itself, since a bad one can still land inside the table: (1, 3, 1)
  // would give 6, which is serbiaMaleWhite.
  if (t < 1 || t > 6 || g < 1 || g > 2 || c < 1 || c > 3) return nullptr;
  return &(this->*kSkinArrays[static_cast<std::size_t>(6 * (t - 1) + 3 * (g - 1) + (c - 1))]);
}

void UITeam::OnCreate() {
  if (instance) {
    // The first catalogue of the run stays in use; this scene's copy goes.
    engine().Remove(gameObject());
    // Without this return the copy just removed would take over the handle.
    return;
  }
  instance = ref<UITeam>();
  // The handle keeps naming this component after its scene is left, so the whole object has to
  // outlive that scene.
  engine().DontDestroyOnLoad(gameObject());
}

void UITeam::VisitFields(FieldVisitor& v) {
  v.Field("nationalTeamFlag", nationalTeamFlag);
  v.Field("nationalTeamNames", nationalTeamNames);
  v.Field("gender", gender);
  // SkinArray goes by kSkinArrays, not by the order of these calls; a new array needs an entry in
  // both.
  v.Field("japanMaleWhite", japanMaleWhite);
  v.Field("japanMaleHalf", japanMaleHalf);
  v.Field("japanMaleBlack", japanMaleBlack);
  v.Field("japanFemaleWhite", japanFemaleWhite);
  v.Field("japanFemaleHalf", japanFemaleHalf);
  v.Field("japanFemaleBlack", japanFemaleBlack);
  v.Field("serbiaMaleWhite", serbiaMaleWhite);
  v.Field("serbiaMaleHalf", serbiaMaleHalf);
  v.Field("serbiaMaleBlack", serbiaMaleBlack);
  v.Field("serbiaFemaleWhite", serbiaFemaleWhite);
  v.Field("serbiaFemaleHalf", serbiaFemaleHalf);
  v.Field("serbiaFemaleBlack", serbiaFemaleBlack);
  v.Field("southafricaMaleWhite", southafricaMaleWhite);
  v.Field("southafricaMaleHalf", southafricaMaleHalf);
  v.Field("southafricaMaleBlack", southafricaMaleBlack);
  v.Field("southafricaFemaleWhite", southafricaFemaleWhite);
  v.Field("southafricaFemaleHalf", southafricaFemaleHalf);
  v.Field("southafricaFemaleBlack", southafricaFemaleBlack);
  v.Field("spainMaleWhite", spainMaleWhite);
  v.Field("spainMaleHalf", spainMaleHalf);
  v.Field("spainMaleBlack", spainMaleBlack);
  v.Field("spainFemaleWhite", spainFemaleWhite);
  v.Field("spainFemaleHalf", spainFemaleHalf);
  v.Field("spainFemaleBlack", spainFemaleBlack);
  v.Field("ukraineMaleWhite", ukraineMaleWhite);
  v.Field("ukraineMaleHalf", ukraineMaleHalf);
  v.Field("ukraineMaleBlack", ukraineMaleBlack);
  v.Field("ukraineFemaleWhite", ukraineFemaleWhite);
  v.Field("ukraineFemaleHalf", ukraineFemaleHalf);
  v.Field("ukraineFemaleBlack", ukraineFemaleBlack);
  v.Field("usaMaleWhite", usaMaleWhite);
  v.Field("usaMaleHalf", usaMaleHalf);
  v.Field("usaMaleBlack", usaMaleBlack);
  v.Field("usaFemaleWhite", usaFemaleWhite);
  v.Field("usaFemaleHalf", usaFemaleHalf);
  v.Field("usaFemaleBlack", usaFemaleBlack);
}

}  // namespace kick
