#pragma once
/// The main menu's loading screen: a spinning image and a counter to 100 over the
/// menu, then a transit panel, uncovering the menu six seconds after it opened.
/// It runs on scaled time and measures no real loading: the scene is whole when
/// it starts. It runs on the first entry into the menu of a run; later entries
/// find the menu uncovered at once.
#include <cstdint>
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/routine.h"

namespace kick {

class GameObject;
class Image;
class Text;

class Menu : public Component {
  KICK_COMPONENT(Menu);

 public:
  /// The newest menu; nothing reads it.
  static Ref<Menu> instance;
  /// Set when the first loading sequence of the run has ended; from then on the
  /// menu opens at once.
  static bool isLoading;
  Ref<GameObject> panelLoading;
  Ref<GameObject> panelTransit;
  Ref<Image> img_loading;
  Ref<Text> txt_loading;
  std::int32_t txt_loading_number = 0;

  /// 3 s: the transit panel; 4.5 s: the loading panel goes; 6 s: the transit panel goes.
  Routine WaitLoadingMenu();
  /// One more on the counter every 0.025 s, up to 100.
  Routine Loading();

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace kick
