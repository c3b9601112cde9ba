/*
 * Turns button presses into scene changes and panel switches. Most buttons come as a pair of
 * overloads: the one without arguments handles the press, and the one taking a float supplies the
 * routine it starts. Scene routines share LoadAfter, while the two menu settings routines have
 * bodies of their own because they also touch the panel. Play runs from the menu through team and
 * skin selection to the match, and the end screen can return to the menu, the team choice or
 * straight to a new match.
 */
#include "shell/change_scene.h"

#include "platform/engine.h"
#include "platform/object.h"

namespace kick {

namespace {

/// The common shape of a timed scene button: the log line now, the load after the wait.
Routine LoadAfter(Component& c, float delay, const char* scene) {
  // The component is held by reference and the scene name by pointer across this wait, so both
  // must outlive it. The callers pass string literals, which do.
  co_await Wait(delay);
  c.engine().LoadScene(scene);
}

}  // namespace

// --- Menu ---------------------------------------------------------------------

void ChangeSceneMenu::VisitFields(FieldVisitor& v) {
  // Visited as a field, so the wait can differ from screen to screen without a change here.
  v.Field("delay", delay);
  v.Field("panelSettings", panelSettings);
}

void ChangeSceneMenu::ButtonPlay() {
  // The float argument selects the routine overload. The delay is passed by value, so changing the
  // field after the press does not alter a wait already begun.
  StartRoutine(ButtonPlay(delay));
  LogLine("Team Selection");
}
// Not a coroutine itself: it hands back the one LoadAfter creates, and StartRoutine runs that.
Routine ChangeSceneMenu::ButtonPlay(float d) { return LoadAfter(*this, d, "Team Selection"); }

void ChangeSceneMenu::ButtonTutorial() {
  StartRoutine(ButtonTutorial(delay));
  LogLine("Tutorial");
}
Routine ChangeSceneMenu::ButtonTutorial(float d) { return LoadAfter(*this, d, "Tutorial"); }

void ChangeSceneMenu::ButtonCredits() {
  StartRoutine(ButtonCredits(delay));
  LogLine("Credits");
}
Routine ChangeSceneMenu::ButtonCredits(float d) { return LoadAfter(*this, d, "Credits"); }

void ChangeSceneMenu::ButtonSettings() {
  StartRoutine(ButtonSettings(delay));
  // This names a panel, not a scene; no scene called "Settings" is loaded.
  LogLine("Settings");
}
Routine ChangeSceneMenu::ButtonSettings(float d) {
  co_await Wait(d);
  // An empty handle makes the press do nothing beyond its log line.
  if (GameObject* p = panelSettings.get()) p->SetActive(true);
}

void ChangeSceneMenu::ButtonSettingsBack() {
  StartRoutine(ButtonSettingsBack(delay));
  LogLine("Menu");
}
Routine ChangeSceneMenu::ButtonSettingsBack(float d) {
  co_await Wait(d);
  engine().LoadScene("Menu");
  // The handle is tested after the load request, so a panel that no longer exists is passed over.
  if (GameObject* p = panelSettings.get()) p->SetActive(false);
}

void ChangeSceneMenu::ButtonQuit() {
  // Quitting has no delay, unlike the other menu buttons. The log line follows the call, so it is
  // written only once Quit returns.
  engine().Quit();
  LogLine("Close game");
}

// --- Team Selection -------------------------------------------------------------

void ChangeSceneTeamSelection::VisitFields(FieldVisitor& v) { v.Field("delay", delay); }

void ChangeSceneTeamSelection::ButtonBack() {
  StartRoutine(ButtonBack(delay));
  LogLine("Menu");
}
Routine ChangeSceneTeamSelection::ButtonBack(float d) { return LoadAfter(*this, d, "Menu"); }

void ChangeSceneTeamSelection::ButtonNext() {
  StartRoutine(ButtonNext(delay));
  LogLine("Skin Selection");
}
// The scene names here and in the other routines are matched as text, so renaming a scene means
// changing each literal that loads it.
Routine ChangeSceneTeamSelection::ButtonNext(float d) { return LoadAfter(*this, d, "Skin Selection"); }

// --- Skin Selection -------------------------------------------------------------

void ChangeSceneSkinSelection::VisitFields(FieldVisitor& v) { v.Field("delay", delay); }

void ChangeSceneSkinSelection::ButtonBack() {
  StartRoutine(ButtonBack(delay));
  LogLine("Team Selection");
}
Routine ChangeSceneSkinSelection::ButtonBack(float d) { return LoadAfter(*this, d, "Team Selection"); }

void ChangeSceneSkinSelection::ButtonPlay() {
  StartRoutine(ButtonPlay(delay));
  LogLine("Game");
}
Routine ChangeSceneSkinSelection::ButtonPlay(float d) { return LoadAfter(*this, d, "Game"); }

// --- EndGame --------------------------------------------------------------------

void ChangeSceneEndGame::VisitFields(FieldVisitor& v) { v.Field("delay", delay); }

void ChangeSceneEndGame::ButtonMenu() {
  StartRoutine(ButtonMenu(delay));
  LogLine("Menu");
}
Routine ChangeSceneEndGame::ButtonMenu(float d) { return LoadAfter(*this, d, "Menu"); }

void ChangeSceneEndGame::ButtonRematch() {
  StartRoutine(ButtonRematch(delay));
  LogLine("Game");
}
// Loads the match directly, bypassing both selection screens; ButtonTeamSelection is the way to
// choose again.
Routine ChangeSceneEndGame::ButtonRematch(float d) { return LoadAfter(*this, d, "Game"); }

void ChangeSceneEndGame::ButtonTeamSelection() {
  StartRoutine(ButtonTeamSelection(delay));
  LogLine("Team Selection");
}
Routine ChangeSceneEndGame::ButtonTeamSelection(float d) { return LoadAfter(*this, d, "Team Selection"); }

// --- Tutorial and Credits -------------------------------------------------------

void ChangeSceneTutorial::VisitFields(FieldVisitor& v) { v.Field("delay", delay); }

void ChangeSceneTutorial::ButtonBack() {
  StartRoutine(ButtonBack(delay));
  LogLine("Menu");
}
Routine ChangeSceneTutorial::ButtonBack(float d) { return LoadAfter(*this, d, "Menu"); }

void ChangeSceneCredits::VisitFields(FieldVisitor& v) { v.Field("delay", delay); }

void ChangeSceneCredits::ButtonBack() {
  StartRoutine(ButtonBack(delay));
  LogLine("Menu");
}
Routine ChangeSceneCredits::ButtonBack(float d) { return LoadAfter(*this, d, "Menu"); }

// --- the match's settings panel -------------------------------------------------

void ChangeSceneGame::VisitFields(FieldVisitor& v) { v.Field("panelSettings", panelSettings); }

// Acts at once rather than through a routine: a wait on scaled time would not advance once the
// scale is 0.
void ChangeSceneGame::SettingsGame() {
  if (GameObject* p = panelSettings.get()) p->SetActive(true);
  engine().time().SetTimeScale(0);
}

void ChangeSceneGame::SettingsGameBack() {
  if (GameObject* p = panelSettings.get()) p->SetActive(false);
  engine().time().SetTimeScale(0);
}

}  // namespace kick
