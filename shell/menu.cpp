#include "shell/menu.h"

#include <string>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

Ref<Menu> Menu::instance;
bool Menu::isLoading = false;

namespace {

constexpr double kTransitShows = 3.0;
constexpr double kLoadingGoes = 1.5;
constexpr double kTransitGoes = 1.5;
// A hundred steps make 2.5 s of waiting, which ends before the transit panel is due at 3 s.
constexpr double kCountStep = 0.025;
constexpr std::int32_t kCountEnd = 100;
constexpr float kSpinDegreesPerSecond = 90;

void SetActive(const Ref<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->SetActive(on);
}

}  // namespace

void Menu::VisitFields(FieldVisitor& v) {
  v.Field("panelLoading", panelLoading);
  v.Field("panelTransit", panelTransit);
  v.Field("img_loading", img_loading);
  v.Field("txt_loading", txt_loading);
  v.Field("txt_loading_number", txt_loading_number);
}

void Menu::OnCreate() { instance = ref<Menu>(); }

void Menu::OnFirstFrame() {
  if (isLoading) {
    // Neither routine starts on this path, so the counter keeps its initial value.
    SetActive(panelLoading, false);
    return;
  }
  StartRoutine(WaitLoadingMenu());
  StartRoutine(Loading());
}

Routine Menu::WaitLoadingMenu() {
  co_await Wait(kTransitShows);
  SetActive(panelTransit, true);
  co_await Wait(kLoadingGoes);
  SetActive(panelLoading, false);
  co_await Wait(kTransitGoes);
  SetActive(panelTransit, false);
  // The loading screen is shown once a run: the game has nothing to load, and
  // every later entry into the menu (each Back, the settings panel's reload)
  // would otherwise keep the player waiting six seconds again.
  isLoading = true;
}

Routine Menu::Loading() {
  for (;;) {
    co_await Wait(kCountStep);
    const Image* img = img_loading.get();
    // Tested before the increment, so 99 still becomes 100 and the next pass ends. The null test
    // must come first, since the position is read through the image.
    if (!img || img->gameObject().position().z < 0 || txt_loading_number >= kCountEnd) co_return;
    ++txt_loading_number;
  }
}

void Menu::OnFrame() {
  if (Text* t = txt_loading.get()) t->SetText(std::to_string(txt_loading_number));
  // Scaling by frame time keeps the speed independent of frame rate: 1/60 s gives 1.5 degrees, and
  // a full turn takes 4 s.
  if (Image* img = img_loading.get()) img->gameObject().Rotate(kSpinDegreesPerSecond * engine().time().deltaTime());
}

}  // namespace kick
