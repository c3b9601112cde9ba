#include "app/register.h"

#include "match/ball.h"
#include "match/game_controller.h"
#include "match/scene_link.h"
#include "match/self_destruct.h"
#include "match/sensors.h"
#include "platform/registry.h"
#include "players/ai.h"
#include "players/player.h"
#include "players/push.h"

namespace kick {

namespace {

void RegisterMatch(ComponentRegistry& r) {
  r.Register<GameController>()
      .Handler("ButtonPause", &GameController::ButtonPause)
      .Handler("ButtonResume", &GameController::ButtonResume)
      .Handler("ButtonRestart", &GameController::ButtonRestart)
      // The button's handler, not the routine of the same name that it begins.
      .Handler("ButtonExit", static_cast<void (GameController::*)()>(&GameController::ButtonExit))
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
  r.Register<Ball>();
  r.Register<SelfDestruct>();
  r.Register<BallBehind>();
  r.Register<netHeadAI>();
  r.Register<netHeadPlayer>();
  // Temporary: the menu's play button until the shell's navigation exists.
  r.Register<SceneLink>().Handler("Open", &SceneLink::Open);
}

void RegisterPlayers(ComponentRegistry& r) {
  r.Register<Player>()
      .Handler("Move", &Player::Move)
      .Handler("StopMove", &Player::StopMove)
      .Handler("Jump", &Player::Jump)
      .Handler("Shoot", &Player::Shoot)
      .Handler("Pushing", &Player::Pushing);
  r.Register<AI>();
  r.Register<Push>();
}

}  // namespace

void RegisterGameComponents(ComponentRegistry& registry) {
  RegisterMatch(registry);
  RegisterPlayers(registry);
}

}  // namespace kick
