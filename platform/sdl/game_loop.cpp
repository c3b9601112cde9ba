#include "platform/sdl/game_loop.h"

#include "platform/backend.h"
#include "platform/engine.h"

namespace kick {

bool GameLoop::LimitReached() const {
  if (limits_.frames && frames_ >= *limits_.frames) return true;
  // Frame times are floats; a small margin keeps 60 frames of 1/60 s at one second.
  return limits_.seconds && seconds_ + 1e-6 >= *limits_.seconds;
}

void GameLoop::Run() {
  while (!engine_.quitRequested() && !LimitReached()) {
    if (!backend_.PollEvents(engine_)) break;
    const float dt = backend_.NextFrameSeconds();
    engine_.Frame(dt);
    backend_.Present(engine_);
    ++frames_;
    seconds_ += dt;
  }
}

}  // namespace kick
