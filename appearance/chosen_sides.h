#pragma once
/// What the match's HUD needs of the appearance: both sides' chosen teams shown
/// on its sprites, without knowing the team catalogue or how choices are stored.
namespace kick {

class PrefStore;
struct Sprite;

/// The sprites that show one side; any may be missing (nullptr) and is then left out.
struct SideSprites {
  Sprite* flag = nullptr;
  Sprite* plate = nullptr;
  Sprite* skin = nullptr;
};

/// Shows the person's (left) and the computer's (right) teams as the selection
/// screens stored them. Without the team catalogue (UITeam) in the scene it
/// changes nothing.
void ShowChosenSides(const PrefStore& prefs, SideSprites left, SideSprites right);

}  // namespace kick
