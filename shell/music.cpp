/*
 * Carries background music from scene to scene on objects that survive loading. OnCreate settles
 * duplicates by tag, the first frame picks a starting routine by scene name, and every later frame
 * compares the active scene with those where the music ends. That polling is needed because a kept
 * object gets no fresh start when a scene changes.
 */
#include "shell/music.h"

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/sound.h"

namespace kick {

namespace {

constexpr double kMenuMusicWait = 3.3;

/// Keeps the keeper's object through loads; a second keeper of its tag goes.
void Keep(Component& keeper, std::string_view tag) {
  Engine& e = keeper.engine();
  // The count includes the keeper's own object, so 1 means it is alone and 2 means another already
  // exists.
  if (e.FindAllWithTag(tag).size() >= 2) e.Remove(keeper.gameObject());
  e.DontDestroyOnLoad(keeper.gameObject());
}

void PlayOwnSound(Component& keeper) {
  if (SoundSource* s = keeper.gameObject().GetComponent<SoundSource>()) s->Play();
}

}  // namespace

void DontDestroy::OnCreate() { Keep(*this, "Music"); }

void DontDestroy::OnFirstFrame() {
  const std::string& scene = engine().activeScene();
  // Any other starting scene begins no music from here.
  if (scene == "Menu")
    StartRoutine(MenuMusic());
  else if (scene == "Exhibition")
    StartRoutine(ExhibitionMusic());
}

void DontDestroy::OnFrame() {
  if (engine().activeScene() == "Game") engine().Remove(gameObject());
  if (engine().activeScene() == "Game 2") engine().Remove(gameObject());
}

Routine DontDestroy::MenuMusic() {
  co_await Wait(kMenuMusicWait);
  PlayOwnSound(*this);
}

Routine DontDestroy::ExhibitionMusic() {
  co_await Wait(0);
  PlayOwnSound(*this);
}

void DontDestroyGame::OnCreate() { Keep(*this, "MusicGame"); }

void DontDestroyGame::OnFirstFrame() {
  if (engine().activeScene() == "Game") StartRoutine(GameMusic());
}

void DontDestroyGame::OnFrame() {
  // "Game" is not among these scenes, so a rematch that loads it again leaves the track running.
  if (engine().activeScene() == "Menu") engine().Remove(gameObject());
  if (engine().activeScene() == "Team Selection") engine().Remove(gameObject());
}

Routine DontDestroyGame::GameMusic() {
  co_await Wait(0);
  PlayOwnSound(*this);
}

}  // namespace kick
