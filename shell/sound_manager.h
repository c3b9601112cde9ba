#pragma once
/// The volume setting: a slider and a save button. The stored volume is shown and
/// applied when the component starts; moving the slider alone changes nothing
/// audible, saving stores and applies it.
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class Slider;

class SoundManager : public Component {
  KICK_COMPONENT(SoundManager);

 public:
  Ref<Slider> volumeSlider;
  /// The last value the slider reported; nothing reads it.
  float slidervalues = 0;

  /// Reads "GameVolume", shows it on the slider and applies it as the master volume.
  void LoadValues();
  /// The slider's value-changed handler.
  void VolumeSlider(float volumes);
  /// The save button's handler.
  void SaveVolumeButton();

  void OnFirstFrame() override;
  void VisitFields(FieldVisitor& v) override;
};

/// A player who never saved a volume hears the game at full volume.
inline constexpr float kDefaultVolume = 1.0f;

}  // namespace kick
