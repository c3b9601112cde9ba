#pragma once
/// The selection record: both sides' five choices, kept as ten integer keys in
/// the preference store and read again at every use, and the lookup rule that
/// turns a side's choices into sprites through the catalogue.
#include <cstdint>
#include <vector>

#include "platform/fields.h"

namespace kick {

class PrefStore;
class UITeam;

/// The keys of one side. The left side's colour and type keys have irregular
/// names ("skinColor", "skinPlayer") that stored records already use.
struct SideKeys {
  const char* team;
  const char* name;
  const char* gender;
  const char* color;
  const char* type;
};
inline constexpr SideKeys kPlayerSide{"teamFlagPlayer", "teamNamePlayer", "genderPlayer", "skinColor", "skinPlayer"};
inline constexpr SideKeys kAISide{"teamFlagAI", "teamNameAI", "genderAI", "skinColorAI", "skinAI"};

/// One side's choices, 1-based, each read with the default 1. Values from a store
/// edited by hand may lie outside their ranges; the lookups below cope.
struct Selection {
  std::int32_t team = 1, name = 1, gender = 1, color = 1, type = 1;
  static Selection Read(const PrefStore& prefs, const SideKeys& keys);
};

/// Element `oneBased` - 1 of `list`, or nullptr when the index is outside it.
const Sprite* Element(const std::vector<Sprite>& list, std::int32_t oneBased);

/// The lookup rule, one answer at a time; nullptr where nothing matches, and the
/// caller then keeps the sprite its target had.
const Sprite* FlagOf(const UITeam& c, const Selection& s);
const Sprite* NamePlateOf(const UITeam& c, const Selection& s);
const Sprite* GenderIconOf(const UITeam& c, const Selection& s);
/// Skin type `s.type` of the array for the side's team, gender and colour.
const Sprite* SkinOf(const UITeam& c, const Selection& s);
/// The same skin type in colour `color` (the skin screen's previews).
const Sprite* SkinInColour(const UITeam& c, const Selection& s, std::int32_t color);

/// Sets `target` to `*s` when there is an answer; otherwise leaves it alone.
inline void Show(Sprite& target, const Sprite* s) {
  if (s) target = *s;
}

/// A side's flag, name plate and skin, in that order, on whichever targets are
/// given (nullptr: none); where nothing matches a target keeps its sprite.
void ShowSide(const UITeam& c, const Selection& s, Sprite* flag, Sprite* plate, Sprite* skin);

/// The arrow rule: the left arrow steps down and wraps below 1 to `highest`, the
/// right arrow steps up and wraps above `highest` to 1; a value already outside
/// the range comes back in with one press.
std::int32_t LeftArrow(std::int32_t v, std::int32_t highest);
std::int32_t RightArrow(std::int32_t v, std::int32_t highest);
/// Reads `key` (default 1) and stores the value one arrow press gives.
void PressLeftArrow(PrefStore& prefs, const char* key, std::int32_t highest);
void PressRightArrow(PrefStore& prefs, const char* key, std::int32_t highest);

inline constexpr std::int32_t kTeams = 6;
inline constexpr std::int32_t kNamePlates = 6;
inline constexpr std::int32_t kGenders = 2;
inline constexpr std::int32_t kSkinTypes = 3;

}  // namespace kick
