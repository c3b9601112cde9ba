/*
 * Reads each side's stored selection and copies the matching catalogue skin onto that side's
 * renderer.
 */
#include "appearance/char_skins.h"

#include "appearance/selection.h"
#include "appearance/ui_team.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kick {

void CharSkins::VisitFields(FieldVisitor& v) {
  v.Field("skinLeft", skinLeft);
  v.Field("skinRight", skinRight);
}

void CharSkins::OnFirstFrame() {
  const UITeam* c = UITeam::instance.get();
  // Without a catalogue both characters keep the sprites they already have.
  if (!c) return;
  Show(skinLeft->sprite, SkinOf(*c, Selection::Read(engine().prefs(), kPlayerSide)));
  Show(skinRight->sprite, SkinOf(*c, Selection::Read(engine().prefs(), kAISide)));
}

}  // namespace kick
