#pragma once
/// The navigation buttons, one component a screen. A button that leaves for
/// another scene writes the target's name to the log at the press and starts a
/// routine of the same name that waits `delay` seconds of scaled time and then
/// loads the scene. Presses are not guarded: each starts a routine of its own.
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/routine.h"

namespace kick {

class GameObject;

class ChangeSceneMenu : public Component {
  KICK_COMPONENT(ChangeSceneMenu);

 public:
  float delay = 0;
  Ref<GameObject> panelSettings;

  void ButtonPlay();
  void ButtonTutorial();
  void ButtonCredits();
  void ButtonSettings();
  void ButtonSettingsBack();
  void ButtonQuit();
  Routine ButtonPlay(float delay);
  Routine ButtonTutorial(float delay);
  Routine ButtonCredits(float delay);
  Routine ButtonSettings(float delay);
  /// Closing the panel reloads the whole menu.
  Routine ButtonSettingsBack(float delay);

  void VisitFields(FieldVisitor& v) override;
};

class ChangeSceneTeamSelection : public Component {
  KICK_COMPONENT(ChangeSceneTeamSelection);

 public:
  float delay = 0;
  void ButtonBack();
  void ButtonNext();
  Routine ButtonBack(float delay);
  Routine ButtonNext(float delay);
  void VisitFields(FieldVisitor& v) override;
};

class ChangeSceneSkinSelection : public Component {
  KICK_COMPONENT(ChangeSceneSkinSelection);

 public:
  float delay = 0;
  void ButtonBack();
  void ButtonPlay();
  Routine ButtonBack(float delay);
  Routine ButtonPlay(float delay);
  void VisitFields(FieldVisitor& v) override;
};

class ChangeSceneEndGame : public Component {
  KICK_COMPONENT(ChangeSceneEndGame);

 public:
  float delay = 0;
  void ButtonMenu();
  void ButtonRematch();
  void ButtonTeamSelection();
  Routine ButtonMenu(float delay);
  Routine ButtonRematch(float delay);
  Routine ButtonTeamSelection(float delay);
  void VisitFields(FieldVisitor& v) override;
};

class ChangeSceneTutorial : public Component {
  KICK_COMPONENT(ChangeSceneTutorial);

 public:
  float delay = 0;
  void ButtonBack();
  Routine ButtonBack(float delay);
  void VisitFields(FieldVisitor& v) override;
};

class ChangeSceneCredits : public Component {
  KICK_COMPONENT(ChangeSceneCredits);

 public:
  float delay = 0;
  void ButtonBack();
  Routine ButtonBack(float delay);
  void VisitFields(FieldVisitor& v) override;
};

/// The match's settings panel. Closing it leaves the match halted: only the pause
/// panel's resume or restart sets the time scale back to 1.
class ChangeSceneGame : public Component {
  KICK_COMPONENT(ChangeSceneGame);

 public:
  Ref<GameObject> panelSettings;
  void SettingsGame();
  void SettingsGameBack();
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace kick
