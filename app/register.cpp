/*
 * Tells the component registry which game classes exist and which handler names each one answers
 * to. Run passes in the engine's registry before it loads the first scene, because scene data
 * refers to classes by name. The work is split into four groups by role, each a list of Register
 * calls with the class's handlers chained on. Nothing is created or run here.
 */
#include "app/register.h"

#include "appearance/background.h"
#include "appearance/char_skins.h"
#include "appearance/crowd_life.h"
#include "appearance/end_game.h"
#include "appearance/goal_banner.h"
#include "appearance/ground_shadow.h"
#include "appearance/skin_selection.h"
#include "appearance/team_selection.h"
#include "appearance/ui_team.h"

#include "match/ball.h"
#include "match/game_controller.h"
#include "match/self_destruct.h"
#include "match/sensors.h"
#include "platform/registry.h"
#include "players/ai.h"
#include "match/character_motion.h"
#include "players/player.h"
#include "players/push.h"
#include "shell/change_scene.h"
#include "shell/menu.h"
#include "shell/music.h"
#include "shell/notice.h"
#include "shell/sound_manager.h"

namespace kick {

namespace {

/// The button handler of that name, not the routine of the same name it starts.
template <class T>
constexpr auto Press(void (T::*handler)()) {
  // An overloaded method name has no single type, so it can't be handed to Handler as it is. The
  // parameter type picks the overload that takes nothing and returns void, and that pointer comes
  // back unchanged.
  return handler;
}

// Handler strings are spelled like their methods, but the compiler does not compare the two:
// renaming a method leaves the old string in place, and scene data that uses the string must agree
// with it.
void RegisterMatch(ComponentRegistry& r) {
  r.Register<GameController>()
      .Handler("ButtonPause", &GameController::ButtonPause)
      .Handler("ButtonResume", &GameController::ButtonResume)
      .Handler("ButtonRestart", &GameController::ButtonRestart)
      .Handler("ButtonExit", Press(&GameController::ButtonExit))
      .Handler("ContinueMatch", &GameController::ContinueMatch)
      .Handler("WhistleSound", &GameController::WhistleSound)
      .Handler("BallHit", &GameController::BallHit)
      .Handler("CrossbarHit", &GameController::CrossbarHit)
      .Handler("GoalSound", &GameController::GoalSound)
      .Handler("BooSound", &GameController::BooSound)
      .Handler("SplashSound", &GameController::SplashSound)
      .Handler("FinalWhistle", &GameController::FinalWhistle)
      .Handler("PlayerHit", &GameController::PlayerHit)
      .Handler("Confetti", &GameController::Confetti);
  // These classes are registered without handlers, so they can be named in data but offer no
  // method to call by name.
  r.Register<Ball>();
  r.Register<SelfDestruct>();
  r.Register<BallBehind>();
  r.Register<netHeadAI>();
  r.Register<netHeadPlayer>();
}

void RegisterPlayers(ComponentRegistry& r) {
  // Player is the only class of this group with handlers; the AI side is registered without them.
  r.Register<Player>()
      .Handler("Move", &Player::Move)
      .Handler("StopMove", &Player::StopMove)
      .Handler("Jump", &Player::Jump)
      .Handler("Shoot", &Player::Shoot)
      .Handler("Pushing", &Player::Pushing);
  r.Register<AI>();
  r.Register<Push>();
  // Listed with the players although its header lives in match/: the groups follow role, not
  // folder.
  r.Register<CharacterMotion>();
}

void RegisterAppearance(ComponentRegistry& r) {
  r.Register<UITeam>();
  // Twelve handlers: left and right, for gender, flag and name, for each of the two sides. A row
  // whose string says Player and whose pointer says AI would still compile, so change both
  // together.
  r.Register<TeamSelection>()
      .Handler("ButtonLeftGenderPlayer", &TeamSelection::ButtonLeftGenderPlayer)
      .Handler("ButtonRightGenderPlayer", &TeamSelection::ButtonRightGenderPlayer)
      .Handler("ButtonLeftFlagPlayer", &TeamSelection::ButtonLeftFlagPlayer)
      .Handler("ButtonRightFlagPlayer", &TeamSelection::ButtonRightFlagPlayer)
      .Handler("ButtonLeftNamePlayer", &TeamSelection::ButtonLeftNamePlayer)
      .Handler("ButtonRightNamePlayer", &TeamSelection::ButtonRightNamePlayer)
      .Handler("ButtonLeftGenderAI", &TeamSelection::ButtonLeftGenderAI)
      .Handler("ButtonRightGenderAI", &TeamSelection::ButtonRightGenderAI)
      .Handler("ButtonLeftFlagAI", &TeamSelection::ButtonLeftFlagAI)
      .Handler("ButtonRightFlagAI", &TeamSelection::ButtonRightFlagAI)
      .Handler("ButtonLeftNameAI", &TeamSelection::ButtonLeftNameAI)
      .Handler("ButtonRightNameAI", &TeamSelection::ButtonRightNameAI);
  // Types step left and right, but each of the three colours has its own handler, which makes five
  // per side and ten in all.
  r.Register<SkinSelection>()
      .Handler("ButtonLeftTypePlayer", &SkinSelection::ButtonLeftTypePlayer)
      .Handler("ButtonRightTypePlayer", &SkinSelection::ButtonRightTypePlayer)
      .Handler("ButtonLeftTypeAI", &SkinSelection::ButtonLeftTypeAI)
      .Handler("ButtonRightTypeAI", &SkinSelection::ButtonRightTypeAI)
      .Handler("ButtonWhitePlayer", &SkinSelection::ButtonWhitePlayer)
      .Handler("ButtonHalfPlayer", &SkinSelection::ButtonHalfPlayer)
      .Handler("ButtonBlackPlayer", &SkinSelection::ButtonBlackPlayer)
      .Handler("ButtonWhiteAI", &SkinSelection::ButtonWhiteAI)
      .Handler("ButtonHalfAI", &SkinSelection::ButtonHalfAI)
      .Handler("ButtonBlackAI", &SkinSelection::ButtonBlackAI);
  // CharSkins, EndGame and Background do their work in OnFirstFrame, CrowdLife and GoalBanner in
  // OnFrame as well, so none of them needs a handler name.
  r.Register<CharSkins>();
  r.Register<EndGame>();
  r.Register<Background>();
  r.Register<GroundShadow>();
  r.Register<CrowdLife>();
  r.Register<GoalBanner>();
}

void RegisterShell(ComponentRegistry& r) {
  // ButtonQuit is passed without Press, which works only while it has a single overload; the other
  // five share their name with a routine.
  r.Register<ChangeSceneMenu>()
      .Handler("ButtonPlay", Press(&ChangeSceneMenu::ButtonPlay))
      .Handler("ButtonTutorial", Press(&ChangeSceneMenu::ButtonTutorial))
      .Handler("ButtonCredits", Press(&ChangeSceneMenu::ButtonCredits))
      .Handler("ButtonSettings", Press(&ChangeSceneMenu::ButtonSettings))
      .Handler("ButtonSettingsBack", Press(&ChangeSceneMenu::ButtonSettingsBack))
      .Handler("ButtonQuit", &ChangeSceneMenu::ButtonQuit);
  // Handler names belong to the class they are chained to, which is why ButtonBack can appear
  // under four classes and ButtonPlay under two.
  r.Register<ChangeSceneTeamSelection>()
      .Handler("ButtonBack", Press(&ChangeSceneTeamSelection::ButtonBack))
      .Handler("ButtonNext", Press(&ChangeSceneTeamSelection::ButtonNext));
  r.Register<ChangeSceneSkinSelection>()
      .Handler("ButtonBack", Press(&ChangeSceneSkinSelection::ButtonBack))
      .Handler("ButtonPlay", Press(&ChangeSceneSkinSelection::ButtonPlay));
  r.Register<ChangeSceneEndGame>()
      .Handler("ButtonMenu", Press(&ChangeSceneEndGame::ButtonMenu))
      .Handler("ButtonRematch", Press(&ChangeSceneEndGame::ButtonRematch))
      .Handler("ButtonTeamSelection", Press(&ChangeSceneEndGame::ButtonTeamSelection));
  r.Register<ChangeSceneTutorial>().Handler("ButtonBack", Press(&ChangeSceneTutorial::ButtonBack));
  r.Register<ChangeSceneCredits>().Handler("ButtonBack", Press(&ChangeSceneCredits::ButtonBack));
  r.Register<ChangeSceneGame>()
      .Handler("SettingsGame", &ChangeSceneGame::SettingsGame)
      .Handler("SettingsGameBack", &ChangeSceneGame::SettingsGameBack);
  r.Register<Menu>();
  r.Register<DontDestroy>();
  r.Register<DontDestroyGame>();
  r.Register<SoundManager>()
      .Handler("LoadValues", &SoundManager::LoadValues)
      .Handler("VolumeSlider", &SoundManager::VolumeSlider)
      .Handler("SaveVolumeButton", &SoundManager::SaveVolumeButton);
  r.Register<Notice>().Handler("ButtonShow", &Notice::ButtonShow);
}

}  // namespace

// Must run before a scene that uses these classes is loaded. Each class is listed in just one
// group, and a new component has to be added to one of them by hand.
void RegisterGameComponents(ComponentRegistry& registry) {
  RegisterMatch(registry);
  RegisterPlayers(registry);
  RegisterAppearance(registry);
  RegisterShell(registry);
}

}  // namespace kick
