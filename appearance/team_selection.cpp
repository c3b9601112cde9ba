/*
 * Lets each side choose gender, flag and name plate. A button handler changes one integer in the
 * preference store and draws nothing; OnFrame then reads both sides' choices back and updates the
 * six pictures. The handlers differ only in the key they step and its upper limit, so the two must
 * be kept matched.
 */
#include "appearance/team_selection.h"

#include "appearance/selection.h"
#include "appearance/ui_team.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace kick {

void TeamSelection::VisitFields(FieldVisitor& v) {
  v.Field("genderPlayer", genderPlayer);
  v.Field("teamFlagPlayer", teamFlagPlayer);
  v.Field("teamNamePlayer", teamNamePlayer);
  v.Field("genderAI", genderAI);
  v.Field("teamFlagAI", teamFlagAI);
  v.Field("teamNameAI", teamNameAI);
}

// With only two genders both arrows have the same effect: each turns 1 into 2 and 2 into 1.
void TeamSelection::ButtonLeftGenderPlayer() { PressLeftArrow(engine().prefs(), kPlayerSide.gender, kGenders); }
void TeamSelection::ButtonRightGenderPlayer() { PressRightArrow(engine().prefs(), kPlayerSide.gender, kGenders); }
// The team number picks the flag here and also takes part in choosing the skin array, so this
// arrow changes the skins on offer as well.
void TeamSelection::ButtonLeftFlagPlayer() { PressLeftArrow(engine().prefs(), kPlayerSide.team, kTeams); }
void TeamSelection::ButtonRightFlagPlayer() { PressRightArrow(engine().prefs(), kPlayerSide.team, kTeams); }
// The name plate has a key of its own, so stepping it leaves the flag alone, and the reverse.
void TeamSelection::ButtonLeftNamePlayer() { PressLeftArrow(engine().prefs(), kPlayerSide.name, kNamePlates); }
void TeamSelection::ButtonRightNamePlayer() { PressRightArrow(engine().prefs(), kPlayerSide.name, kNamePlates); }
void TeamSelection::ButtonLeftGenderAI() { PressLeftArrow(engine().prefs(), kAISide.gender, kGenders); }
void TeamSelection::ButtonRightGenderAI() { PressRightArrow(engine().prefs(), kAISide.gender, kGenders); }
void TeamSelection::ButtonLeftFlagAI() { PressLeftArrow(engine().prefs(), kAISide.team, kTeams); }
void TeamSelection::ButtonRightFlagAI() { PressRightArrow(engine().prefs(), kAISide.team, kTeams); }
void TeamSelection::ButtonLeftNameAI() { PressLeftArrow(engine().prefs(), kAISide.name, kNamePlates); }
void TeamSelection::ButtonRightNameAI() { PressRightArrow(engine().prefs(), kAISide.name, kNamePlates); }

void TeamSelection::OnFrame() {
  const UITeam* c = UITeam::instance.get();
  // Until a catalogue exists the pictures stay as they are; button presses are stored all the
  // same.
  if (!c) return;
  const Selection left = Selection::Read(engine().prefs(), kPlayerSide);
  const Selection right = Selection::Read(engine().prefs(), kAISide);
  // A stored value outside its list gives nullptr, and that picture keeps its last sprite while
  // the others still update.
  Show(genderPlayer->sprite, GenderIconOf(*c, left));
  Show(teamFlagPlayer->sprite, FlagOf(*c, left));
  Show(teamNamePlayer->sprite, NamePlateOf(*c, left));
  Show(genderAI->sprite, GenderIconOf(*c, right));
  Show(teamFlagAI->sprite, FlagOf(*c, right));
  Show(teamNameAI->sprite, NamePlateOf(*c, right));
}

}  // namespace kick
