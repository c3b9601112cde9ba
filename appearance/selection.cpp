/*
 * Maps stored choices to sprites and steps those choices for the arrow buttons. A screen reads a
 * Selection, passes it with the catalogue to a lookup, and gets a pointer into one of the
 * catalogue's lists, or nullptr.
 */
#include "appearance/selection.h"

#include "appearance/ui_team.h"
#include "platform/prefs.h"

namespace kick {

// Values are passed on as stored, without clamping; range checks happen in the lookups.
Selection Selection::Read(const PrefStore& prefs, const SideKeys& keys) {
  Selection s;
  s.team = prefs.GetInt(keys.team, 1);
  s.name = prefs.GetInt(keys.name, 1);
  s.gender = prefs.GetInt(keys.gender, 1);
  s.color = prefs.GetInt(keys.color, 1);
  s.type = prefs.GetInt(keys.type, 1);
  return s;
}

const Sprite* Element(const std::vector<Sprite>& list, std::int32_t oneBased) {
  // The lower bound is tested first, so the cast never sees a negative number. Index 1 gives the
  // first element, and an empty list always gives nullptr.
  if (oneBased < 1 || static_cast<std::size_t>(oneBased) > list.size()) return nullptr;
  return &list[static_cast<std::size_t>(oneBased - 1)];
}

const Sprite* FlagOf(const UITeam& c, const Selection& s) { return Element(c.nationalTeamFlag, s.team); }
const Sprite* NamePlateOf(const UITeam& c, const Selection& s) { return Element(c.nationalTeamNames, s.name); }
const Sprite* GenderIconOf(const UITeam& c, const Selection& s) { return Element(c.gender, s.gender); }

const Sprite* SkinInColour(const UITeam& c, const Selection& s, std::int32_t color) {
  const std::vector<Sprite>* skins = c.SkinArray(s.team, s.gender, color);
  // SkinArray may find no array for this team, gender and colour, so its result is tested before
  // use.
  return skins ? Element(*skins, s.type) : nullptr;
}

const Sprite* SkinOf(const UITeam& c, const Selection& s) { return SkinInColour(c, s, s.color); }

void ShowSide(const UITeam& c, const Selection& s, Sprite* flag, Sprite* plate, Sprite* skin) {
  if (flag) Show(*flag, FlagOf(c, s));
  if (plate) Show(*plate, NamePlateOf(c, s));
  if (skin) Show(*skin, SkinOf(c, s));
}

// With `highest` 6, 4 becomes 3 and 1 becomes 6.
std::int32_t LeftArrow(std::int32_t v, std::int32_t highest) { return v < 2 ? highest : v - 1; }

// With `highest` 6, 5 becomes 6 and 6 becomes 1.
std::int32_t RightArrow(std::int32_t v, std::int32_t highest) { return v > highest - 1 ? 1 : v + 1; }

void PressLeftArrow(PrefStore& prefs, const char* key, std::int32_t highest) {
  prefs.SetInt(key, LeftArrow(prefs.GetInt(key, 1), highest));
}

void PressRightArrow(PrefStore& prefs, const char* key, std::int32_t highest) {
  prefs.SetInt(key, RightArrow(prefs.GetInt(key, 1), highest));
}

}  // namespace kick
