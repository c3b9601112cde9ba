#pragma once
/// The music keepers: each keeps the object that plays its music alive across
/// scene loads, so the music plays on without a break, until the scenes where it
/// must stop. A second keeper of the same tag (its scene loaded again) removes
/// itself and the music already playing goes on untouched.
#include <string_view>

#include "platform/component.h"
#include "platform/routine.h"

namespace kick {

/// The menu music, on an object tagged "Music": it starts 3.3 s after a first
/// frame in "Menu" and stops in "Game" and "Game 2".
class DontDestroy : public Component {
  KICK_COMPONENT(DontDestroy);

 public:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  Routine MenuMusic();
  Routine ExhibitionMusic();
};

/// The match music, on an object tagged "MusicGame": it starts a frame after a
/// first frame in "Game" and stops in "Menu" and "Team Selection".
class DontDestroyGame : public Component {
  KICK_COMPONENT(DontDestroyGame);

 public:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  Routine GameMusic();
};

}  // namespace kick
