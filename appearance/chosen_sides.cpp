/*
 * Reads both stored selections and hands each to ShowSide with that side's sprites; without a live
 * UITeam it returns before reading any preference.
 */
#include "appearance/chosen_sides.h"

#include "appearance/selection.h"
#include "appearance/ui_team.h"

namespace kick {

void ShowChosenSides(const PrefStore& prefs, SideSprites left, SideSprites right) {
  const UITeam* c = UITeam::instance.get();
  if (!c) return;
  const Selection l = Selection::Read(prefs, kPlayerSide);
  const Selection r = Selection::Read(prefs, kAISide);
  ShowSide(*c, l, left.flag, left.plate, left.skin);
  ShowSide(*c, r, right.flag, right.plate, right.skin);
}

}  // namespace kick
