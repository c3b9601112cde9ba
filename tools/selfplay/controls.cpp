#include "tools/selfplay/controls.h"

#include <stdexcept>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick::selfplay {

namespace {
constexpr const char* kNames[] = {"MoveLeft", "MoveRight", "Jump", "Shoot", "Pushing"};
}

Controls::Controls(Engine& engine, Input& input) : engine_(engine), input_(input) {
  for (int i = 0; i < kCount; ++i) {
    GameObject* o = engine.Find(kNames[i]);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b) throw std::runtime_error(std::string("the match scene has no control \"") + kNames[i] + "\"");
    if (b->keys.empty()) throw std::runtime_error(std::string("the control \"") + kNames[i] + "\" lists no key");
    buttons_[i] = b;
    keys_[i] = b->keys.front();
  }
}

bool Controls::shown() const { return buttons_[kLeft]->CanPress(); }

void Controls::Down(Index i) {
  input_.KeyDown(engine_, keys_[i]);
  down_[i] = true;
}

void Controls::Up(Index i) {
  input_.KeyUp(engine_, keys_[i]);
  down_[i] = false;
}

void Controls::Apply(const Intent& want) {
  // As a back end does once a frame: a control that came back is pressed again
  // by the key still holding it.
  input_.Refresh(engine_);
  // Taps of the last frame come up first, so a tap held over a frame boundary
  // is never mistaken for a repeat.
  for (Index i : {kJump, kShoot, kPush})
    if (down_[i]) Up(i);

  // A held direction whose control let go by itself (it was hidden by a push,
  // or the kickoff ignored it) is lifted and pressed again, as a thumb would.
  for (Index i : {kLeft, kRight})
    if (down_[i] && !buttons_[i]->pressed()) Up(i);

  const bool wantLeft = want.run < 0, wantRight = want.run > 0;
  // Lift before pressing: each direction's release stops the run.
  if (down_[kLeft] && !wantLeft) Up(kLeft);
  if (down_[kRight] && !wantRight) Up(kRight);
  if (wantLeft && !down_[kLeft]) Down(kLeft);
  if (wantRight && !down_[kRight]) Down(kRight);

  if (want.jump) Down(kJump);
  if (want.shoot) Down(kShoot);
  if (want.push) Down(kPush);
}

void Controls::ReleaseAll() {
  for (int i = 0; i < kCount; ++i)
    if (down_[i]) Up(static_cast<Index>(i));
}

}  // namespace kick::selfplay
