/*
 * Runs a demo panel: handlers registered by name change a click count or the master volume, then
 * redraw both labels, while a spinner turns each frame.
 */
#include "demo/demo.h"

#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace kick {

void DemoBoard::VisitFields(FieldVisitor& v) {
  v.Field("counterLabel", counterLabel);
  v.Field("volumeLabel", volumeLabel);
  v.Field("spinner", spinner);
  v.Field("clickSound", clickSound);
  v.Field("spinSpeed", spinSpeed);
}

void DemoBoard::OnFirstFrame() { Show(); }

void DemoBoard::OnFrame() {
  // Real time, so the spinner keeps turning while the game is paused.
  if (GameObject* s = spinner.get()) s->Rotate(-spinSpeed * engine().time().unscaledDeltaTime());
}

void DemoBoard::Count(int step) {
  clicks_ += step;
  if (SoundSource* s = clickSound.get()) s->Play();
  Show();
}

void DemoBoard::SetVolume(float volume) {
  // Set before Show, which reads the volume back from the audio.
  engine().audio().SetMasterVolume(volume);
  Show();
}

void DemoBoard::Show() {
  if (Text* t = counterLabel.get()) t->SetText("Clicks: " + std::to_string(clicks_));
  // Rounds to the nearest percent: 0.456 shows as 46%, where truncation would give 45%.
  if (Text* t = volumeLabel.get())
    t->SetText("Volume " + std::to_string(std::lround(engine().audio().masterVolume() * 100)) + "%");
}

void RegisterDemoComponents(ComponentRegistry& registry) {
  // Bindings hold a handler's name as text, so renaming these strings breaks them.
  registry.Register<DemoBoard>().Handler("Count", &DemoBoard::Count).Handler("SetVolume", &DemoBoard::SetVolume);
}

}  // namespace kick
