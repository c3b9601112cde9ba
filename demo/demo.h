#pragma once
/// The demo scene's one component: a click counter, a volume slider's label and
/// a turning loading spinner, to show every kind of UI element at work.
#include <string_view>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace kick {

class ComponentRegistry;

class DemoBoard : public Component {
 public:
  KICK_COMPONENT(DemoBoard);
  Ref<Text> counterLabel;
  Ref<Text> volumeLabel;
  Ref<GameObject> spinner;
  Ref<SoundSource> clickSound;
  /// Degrees a second, clockwise as loading spinners go.
  float spinSpeed = 180;

  void VisitFields(FieldVisitor& v) override;
  void OnFirstFrame() override;
  void OnFrame() override;

  /// Handlers bound in the scene.
  void Count(int step);
  void SetVolume(float volume);

  int clicks() const { return clicks_; }

 private:
  void Show();
  int clicks_ = 0;
};

/// Makes the demo's classes known to scene data.
void RegisterDemoComponents(ComponentRegistry& registry);

}  // namespace kick
