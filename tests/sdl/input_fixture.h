#pragma once
// The input tests' probe and fixture: buttons bound to a component that writes
// down every handler call, and fingers put down at fractions of an object.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick::test {

/// Writes down every handler call it gets, with its argument.
class Probe : public Component {
 public:
  KICK_COMPONENT(Probe);
  static inline std::vector<std::string>* journal = nullptr;
  void Pressed(int n) { Note("press " + std::to_string(n)); }
  void Released(int n) { Note("release " + std::to_string(n)); }
  void Clicked(int n) { Note("click " + std::to_string(n)); }
  void Volume(float v) { Note("volume " + std::to_string(static_cast<int>(v * 100 + 0.5f))); }

 private:
  static void Note(std::string s) {
    if (journal) journal->push_back(std::move(s));
  }
};

/// A button object's JSON: bound to the probe with arguments base, base+1, base+2.
inline std::string ButtonJson(const std::string& name, const std::string& ui, int base, const std::string& extra = "") {
  auto bind = [&](const char* method, int arg) {
    return std::string(R"([{"object": "Board", "component": "Probe", "method": ")") + method + R"(", "arg": )" +
           std::to_string(arg) + "}]";
  };
  return R"({"name": ")" + name + R"(", "ui": )" + ui + R"(, "image": {"color": [200, 200, 200]},
    "button": {"onPress": )" + bind("Pressed", base) + R"(, "onRelease": )" + bind("Released", base + 1) +
         R"(, "onClick": )" + bind("Clicked", base + 2) + extra + "}}";
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Probe::journal = &calls;
    f.engine->registry()
        .Register<Probe>()
        .Handler("Pressed", &Probe::Pressed)
        .Handler("Released", &Probe::Released)
        .Handler("Clicked", &Probe::Clicked)
        .Handler("Volume", &Probe::Volume);
    input.SetScreen(screen);
  }
  void TearDown() override { Probe::journal = nullptr; }

  void Load(const std::string& objects) {
    f.Load("Pad", R"({"objects": [{"name": "Board", "components": [{"class": "Probe"}]}, )" + objects + "]}");
  }
  Button& ButtonOf(const char* name) { return *f.engine->Find(name)->GetComponent<Button>(); }
  /// Window fractions of a point inside an object's rectangle (0.5, 0.5: its centre).
  std::pair<float, float> At(const char* name, float fx = 0.5f, float fy = 0.5f) {
    const Rect r = UiRect(*f.engine->Find(name), screen);
    const Vec2 p{r.x + r.w * fx, r.y + r.h * fy};
    return {p.x / screen.canvasWidth, 1 - p.y / screen.canvasHeight};
  }
  void Down(std::int64_t finger, std::pair<float, float> p) { input.PointerDown(*f.engine, {0, finger}, p.first, p.second); }
  void Up(std::int64_t finger, std::pair<float, float> p) { input.PointerUp(*f.engine, {0, finger}, p.first, p.second); }

  SceneFixture f;
  Screen screen = Screen::ForPixels(1920, 1080);
  Input input;
  std::vector<std::string> calls;
};

inline const char* kLeftUi = R"({"anchor": [0, 0], "pivot": [0, 0], "offset": [40, 40], "size": [200, 200]})";
inline const char* kRightUi = R"({"anchor": [1, 0], "pivot": [1, 0], "offset": [-40, 40], "size": [200, 200]})";

}  // namespace kick::test
