/*
 * Passes the stored volume to the slider and the mixer, and has saving go through the same load,
 * so what is heard is what was stored.
 */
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
  // Without a slider nothing is written, and the load below reapplies the stored volume.
  if (Slider* s = volumeSlider.get()) engine().prefs().SetFloat(kVolumeKey, s->value());
  LoadValues();
}

}  // namespace kick
