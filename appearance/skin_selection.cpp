/*
 * Lets both sides pick a skin type and colour, with the preference store as the link between input
 * and display. Arrow handlers only change the stored type, and OnFrame reads the store again and
 * redraws the previews from the catalogue. Colour works differently: the markers are set once from
 * the store on the first frame, and after that only by a colour button, which also stores the
 * choice.
 */
#include "appearance/skin_selection.h"

#include "appearance/selection.h"
#include "appearance/ui_team.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace kick {

namespace {

// These numbers are what the store holds under a side's colour key, and they follow the
// catalogue's colour order, so renumbering them would change the meaning of saved choices.
constexpr int kWhite = 1, kHalf = 2, kBlack = 3;

void ShowPreviews(const UITeam& c, const Selection& s, Image& white, Image& half, Image& black) {
  // A gender or team that matches no skin array leaves the previews as they are.
  if (s.gender < 1 || s.gender > kGenders) return;
  if (s.team < 1 || s.team > kTeams) return;
  // The colour is passed explicitly, so the three images differ in colour alone. A stored type
  // outside 1 to 3 finds no sprite and the image keeps its last one.
  Show(white.sprite, SkinInColour(c, s, kWhite));
  Show(half.sprite, SkinInColour(c, s, kHalf));
  Show(black.sprite, SkinInColour(c, s, kBlack));
}

}  // namespace

void SkinSelection::VisitFields(FieldVisitor& v) {
  v.Field("skinWhitePlayer", skinWhitePlayer);
  v.Field("skinHalfPlayer", skinHalfPlayer);
  v.Field("skinBlackPlayer", skinBlackPlayer);
  v.Field("skinWhiteAI", skinWhiteAI);
  v.Field("skinHalfAI", skinHalfAI);
  v.Field("skinBlackAI", skinBlackAI);
  v.Field("whitePlayer", whitePlayer);
  v.Field("halfPlayer", halfPlayer);
  v.Field("blackPlayer", blackPlayer);
  v.Field("whiteAI", whiteAI);
  v.Field("halfAI", halfAI);
  v.Field("blackAI", blackAI);
}

// Types wrap within 1 to 3: left from 1 stores 3, right from 3 stores 1.
void SkinSelection::ButtonLeftTypePlayer() { PressLeftArrow(engine().prefs(), kPlayerSide.type, kSkinTypes); }
void SkinSelection::ButtonRightTypePlayer() { PressRightArrow(engine().prefs(), kPlayerSide.type, kSkinTypes); }
void SkinSelection::ButtonLeftTypeAI() { PressLeftArrow(engine().prefs(), kAISide.type, kSkinTypes); }
void SkinSelection::ButtonRightTypeAI() { PressRightArrow(engine().prefs(), kAISide.type, kSkinTypes); }

// Needs all three of the side's markers to be set, unlike MarkStored, which returns when one is
// missing.
void SkinSelection::ChooseColour(bool player, int colour) {
  GameObject& white = player ? *whitePlayer : *whiteAI;
  GameObject& half = player ? *halfPlayer : *halfAI;
  GameObject& black = player ? *blackPlayer : *blackAI;
  white.SetActive(colour == kWhite);
  half.SetActive(colour == kHalf);
  black.SetActive(colour == kBlack);
  engine().prefs().SetInt(player ? kPlayerSide.color : kAISide.color, colour);
}

void SkinSelection::MarkStored(bool player) {
  GameObject* white = (player ? whitePlayer : whiteAI).get();
  GameObject* half = (player ? halfPlayer : halfAI).get();
  GameObject* black = (player ? blackPlayer : blackAI).get();
  if (!white || !half || !black) return;  // a copy that only shows previews has no markers
  // With nothing stored this gives white, the same default of 1 that Selection::Read uses.
  const int colour = engine().prefs().GetInt(player ? kPlayerSide.color : kAISide.color, kWhite);
  if (colour < kWhite || colour > kBlack) return;  // no colour the match would show: as authored
  white->SetActive(colour == kWhite);
  half->SetActive(colour == kHalf);
  black->SetActive(colour == kBlack);
}

void SkinSelection::OnFirstFrame() {
  // The markers open on the colour the match will use, not on the scene's
  // authored one, so the screen never shows a choice that was not made.
  MarkStored(true);
  MarkStored(false);
}

void SkinSelection::ButtonWhitePlayer() { ChooseColour(true, kWhite); }
void SkinSelection::ButtonHalfPlayer() { ChooseColour(true, kHalf); }
void SkinSelection::ButtonBlackPlayer() { ChooseColour(true, kBlack); }
void SkinSelection::ButtonWhiteAI() { ChooseColour(false, kWhite); }
void SkinSelection::ButtonHalfAI() { ChooseColour(false, kHalf); }
void SkinSelection::ButtonBlackAI() { ChooseColour(false, kBlack); }

void SkinSelection::OnFrame() {
  const UITeam* c = UITeam::instance.get();
  // Until a catalogue exists the images stay as they are.
  if (!c) return;
  ShowPreviews(*c, Selection::Read(engine().prefs(), kPlayerSide), *skinWhitePlayer, *skinHalfPlayer, *skinBlackPlayer);
  ShowPreviews(*c, Selection::Read(engine().prefs(), kAISide), *skinWhiteAI, *skinHalfAI, *skinBlackAI);
}

}  // namespace kick
