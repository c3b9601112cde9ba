#include "shell/sound_manager.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace kick {

namespace {
constexpr const char* kVolumeKey = "GameVolume";
}

void SoundManager::VisitFields(FieldVisitor& v) { v.Field("volumeSlider", volumeSlider); }

void SoundManager::OnFirstFrame() { LoadValues(); }

void SoundManager::LoadValues() {
  const float v = engine().prefs().GetFloat(kVolumeKey, kDefaultVolume);
  if (Slider* s = volumeSlider.get()) s->SetValue(v);
  engine().audio().SetMasterVolume(v);
}

void SoundManager::VolumeSlider(float volumes) { slidervalues = volumes; }

void SoundManager::SaveVolumeButton() {
  Slider* s = volumeSlider.get();
  if (!s) {
    LoadValues();
    return;
  }
  // The value goes one way, from the slider to the store and the mixer: the
  // slider already shows what was stored, so it is not set again (which would
  // raise its value-changed handler a second time).
  const float v = s->value();
  engine().prefs().SetFloat(kVolumeKey, v);
  engine().audio().SetMasterVolume(v);
}

}  // namespace kick
