// The window back end over SDL's dummy video driver, fed events through
// SDL_PushEvent: no display, focus loss during a match, sleeping in the
// background, F12 screenshots, the window changing shape in the middle of a
// match, and game controllers coming and going.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/register.h"
#include "players/player.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/sdl/backends.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "tests/support/env_var.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

using test::EnvVar;

bool HasVideoDriver(const char* name) {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    if (std::string(SDL_GetVideoDriver(i)) == name) return true;
  return false;
}

/// Plays nothing and counts being held and let go; read from another thread.
class CountingAudio : public SilentAudio {
 public:
  void Pause() override { ++pauses; }
  void Resume() override { ++resumes; }
  std::atomic<int> pauses{0}, resumes{0};
};

SDL_Event WindowEvent(SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(what);
  return e;
}

SDL_Event AppEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

SDL_Event Key(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event MouseButton(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = static_cast<Uint8>(button);
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event PadRemoved(SDL_JoystickID pad) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = pad;
  return e;
}

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

TEST(NoDisplay, TheWindowIsRefusedOnDriversThatShowNothing) {
  for (const char* driver : {"dummy", "offscreen"}) {
    if (!HasVideoDriver(driver)) continue;
    EnvVar video("SDL_VIDEODRIVER", driver);
    std::string error;
    bool noDisplay = false;
    EXPECT_EQ(WindowBackend::Open({}, &error, &noDisplay), nullptr) << driver;
    EXPECT_TRUE(noDisplay) << driver;
    EXPECT_EQ(error, kNoDisplayMessage) << driver;
  }
}

/// The shipped match in a window of the dummy driver, past its first frame.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnvVar video("SDL_VIDEODRIVER", "dummy");
    engine = std::make_unique<Engine>(test::QuietConfig(test::BuiltAssets()));
    RegisterGameComponents(engine->registry());
    auto device = std::make_unique<CountingAudio>();
    audio = device.get();
    engine->audio().SetDevice(std::move(device));
    ASSERT_TRUE(engine->LoadSceneNow("Game"));
    WindowConfig config;
    config.allowNoDisplay = true;
    config.screenshotDir = shots.path();
    std::string error;
    window = WindowBackend::Open(config, &error);
    ASSERT_TRUE(window) << error;
    Frame();  // also takes in what SDL says about the new window
  }
  void TearDown() override {
    window.reset();
    engine.reset();
  }
  void Frame() {
    ASSERT_TRUE(window->PollEvents(*engine));
    engine->Frame(window->NextFrameSeconds());
  }
  /// SDL hands out events in poll cycles: one pushed after a cycle's end
  /// waits for the next poll. Ending the cycle first makes the next poll see
  /// everything pushed before it.
  void EndPollCycle() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) ADD_FAILURE() << "an event nobody pushed: " << e.type;
  }
  /// Frames of a fixed length, so the match clock moves by a known amount.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(window->PollEvents(*engine));
      engine->Frame(1.0f / 60.0f);
    }
  }
  /// The one window open: the back end keeps its own to itself.
  static SDL_Window* OpenWindow() {
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }
  std::string Label(const char* name) { return engine->Find(name)->GetComponent<Text>()->text(); }
  Player& Person() { return *engine->Find("Player")->GetComponent<Player>(); }
  Button& ButtonOf(const char* name) { return *engine->Find(name)->GetComponent<Button>(); }
  /// The window point at the centre of a UI element, as the window is now.
  SDL_Point CentreOf(const char* name) {
    const Screen& s = window->input().screen();
    const Vec2 c = UiRect(*engine->Find(name), s).center();
    int w = 0, h = 0;
    SDL_GetWindowSize(OpenWindow(), &w, &h);
    return {static_cast<int>(c.x / s.canvasWidth * static_cast<float>(w)),
            static_cast<int>((1 - c.y / s.canvasHeight) * static_cast<float>(h))};
  }
  bool Paused() { return engine->time().timeScale() == 0 && engine->Find("PanelPause")->activeSelf(); }
  void Resume() {
    GameObject* resume = engine->Find("ButtonResume");
    ASSERT_NE(resume, nullptr);
    resume->GetComponent<Button>()->Press();
    resume->GetComponent<Button>()->Release(true);
    ASSERT_FALSE(Paused());
  }

  test::ScratchDir shots;
  std::unique_ptr<Engine> engine;
  CountingAudio* audio = nullptr;
  std::unique_ptr<WindowBackend> window;
};

TEST_F(WindowTest, ALiveMatchPausesWhenTheGameLosesFocusOrGoesToTheBackground) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;  // ending in front, so nothing sleeps
  };
  const Case cases[] = {
      {"focus lost", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}},
      {"minimised", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED)}},
      {"to the background",
       {AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERBACKGROUND),
        AppEvent(SDL_APP_DIDENTERFOREGROUND)}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(Paused()) << c.what;
    EndPollCycle();
    for (const SDL_Event& e : c.events) Push(e);
    Frame();
    EXPECT_TRUE(Paused()) << c.what;
    EXPECT_EQ(audio->pauses, 0) << c.what << ": back in front within one poll, nothing slept";
    Resume();
  }
  // The window coming back does not press anything.
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  Frame();
  EXPECT_FALSE(Paused());
}

TEST_F(WindowTest, AwayFromTheScreenItSleepsWithTheSoundHeldUntilItIsBack) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> away, back;
    bool open;    // what the poll says at the end
    bool pauses;  // the match
  };
  const Case cases[] = {
      {"minimised", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {WindowEvent(SDL_WINDOWEVENT_RESTORED)}, true, true},
      // SDL itself hides and shows the window while it sets up a renderer.
      {"hidden", {WindowEvent(SDL_WINDOWEVENT_HIDDEN)}, {WindowEvent(SDL_WINDOWEVENT_SHOWN)}, true, false},
      // "Will enter the foreground" is not there yet.
      {"in the background",
       {AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERBACKGROUND)},
       {AppEvent(SDL_APP_WILLENTERFOREGROUND), AppEvent(SDL_APP_DIDENTERFOREGROUND)},
       true,
       true},
      {"closed while minimised", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {AppEvent(SDL_QUIT)}, false, true},
  };
  for (const Case& c : cases) {
    window->NextFrameSeconds();  // a frame has just begun
    const std::uint64_t frame = engine->time().frame();
    audio->pauses = 0;
    audio->resumes = 0;
    // Only once the sound is held is the game asleep; what comes back then must wake it.
    std::atomic<int> resumesWhenWoken{-1};
    std::thread waker([&] {
      for (int i = 0; i < 2000 && audio->pauses == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      resumesWhenWoken = audio->resumes.load();
      for (SDL_Event e : c.back) SDL_PushEvent(&e);
    });
    EndPollCycle();
    for (const SDL_Event& e : c.away) Push(e);
    const bool open = window->PollEvents(*engine);
    waker.join();

    EXPECT_EQ(open, c.open) << c.what;
    EXPECT_EQ(resumesWhenWoken, 0) << c.what << ": the poll waited, sound held, for the way back";
    EXPECT_EQ(audio->pauses, 1) << c.what;
    EXPECT_EQ(audio->resumes, 1) << c.what;
    if (c.open) {
      EXPECT_FALSE(window->isAsleep()) << c.what;
    }
    EXPECT_EQ(engine->time().frame(), frame) << c.what;
    EXPECT_EQ(window->NextFrameSeconds(), 1.0f / 60.0f) << c.what << ": the time away is not one long frame";
    EXPECT_EQ(Paused(), c.pauses) << c.what;
    if (Paused()) Resume();
  }
}

TEST_F(WindowTest, F12SavesNumberedScreenshotsWithoutWritingOverOldOnes) {
  {
    std::ofstream old(shots.path() / "kickabout-1.png");
    old << "an earlier session's";
  }
  EndPollCycle();
  for (int i = 0; i < 2; ++i) {
    Push(Key(SDLK_F12, true));
    Push(Key(SDLK_F12, false));
  }
  Frame();
  std::ifstream old(shots.path() / "kickabout-1.png");
  std::stringstream text;
  text << old.rdbuf();
  EXPECT_EQ(text.str(), "an earlier session's");
  for (const char* name : {"kickabout-2.png", "kickabout-3.png"}) {
    const auto file = shots.path() / name;
    EXPECT_TRUE(engine->log().Contains("Screenshot saved to " + file.string())) << name;
    SDL_Surface* picture = IMG_Load(file.string().c_str());
    ASSERT_NE(picture, nullptr) << name << ": " << IMG_GetError();
    EXPECT_EQ(picture->w, 1280);
    EXPECT_EQ(picture->h, 720);
    SDL_FreeSurface(picture);
  }
  EXPECT_FALSE(Paused()) << "F12 is not a game key";
}

TEST_F(WindowTest, AMatchGoesOnWhileTheWindowChangesSizeAndTurns) {
  SDL_Window* sdlWindow = OpenWindow();
  ASSERT_NE(sdlWindow, nullptr);
  Frames(90);  // past the kick-off and the clock's first second
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{1440, 1080}, {1080, 1920}, {2520, 1080}, {1280, 720}};
  SDL_Point before = CentreOf("MoveRight");
  for (const Shape& shape : shapes) {
    const std::string what = std::to_string(shape.w) + "x" + std::to_string(shape.h);
    const int clock = std::stoi(Label("Clock"));
    SDL_SetWindowSize(sdlWindow, shape.w, shape.h);
    Frames(70);
    EXPECT_LT(std::stoi(Label("Clock")), clock) << what << ": the clock runs on";
    EXPECT_EQ(window->input().screen().pixelWidth, shape.w) << what;
    EXPECT_EQ(window->input().screen().pixelHeight, shape.h) << what;

    window->Present(*engine);
    const auto file = shots.path() / ("shape-" + what + ".png");
    std::string error;
    ASSERT_TRUE(window->Screenshot(*engine, file, &error)) << what << ": " << error;
    SDL_Surface* picture = IMG_Load(file.string().c_str());
    ASSERT_NE(picture, nullptr) << what << ": " << IMG_GetError();
    EXPECT_EQ(picture->w, shape.w) << what;
    EXPECT_EQ(picture->h, shape.h) << what;
    SDL_FreeSurface(picture);

    // The run button is pressed where it is drawn now, and nowhere it used to be.
    const SDL_Point at = CentreOf("MoveRight");
    EXPECT_FALSE(at.x == before.x && at.y == before.y) << what << ": the control moved with the shape";
    before = at;
    EndPollCycle();
    Push(MouseButton(at.x, at.y, true));
    Frames(1);
    EXPECT_TRUE(ButtonOf("MoveRight").pressed()) << what;
    EXPECT_EQ(Person().horialAxis, 1) << what << ": the person runs right";
    Push(MouseButton(at.x, at.y, false));
    Frames(1);
    EXPECT_FALSE(ButtonOf("MoveRight").pressed()) << what;
    EXPECT_EQ(Person().horialAxis, 0) << what;
  }
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(engine->log().Contains("Error in"));
  EXPECT_FALSE(engine->log().Contains("Screenshot failed"));
}

TEST_F(WindowTest, AControllerPulledOutWhileHoldingARunLetsGoAndTheNextOneStillPlays) {
  Frames(90);
  EndPollCycle();
  Push(PadButton(7, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true));
  Frames(1);
  ASSERT_TRUE(ButtonOf("MoveRight").pressed());
  ASSERT_EQ(Person().horialAxis, 1);
  const float startX = Person().gameObject().position().x;
  Frames(30);
  EXPECT_GT(Person().gameObject().position().x, startX) << "the person runs right while the pad holds it";

  const int clock = std::stoi(Label("Clock"));
  Push(PadRemoved(7));
  Frames(1);
  EXPECT_FALSE(ButtonOf("MoveRight").pressed());
  EXPECT_EQ(Person().horialAxis, 0) << "no run left behind by a pad that is gone";
  Frames(70);
  EXPECT_LT(std::stoi(Label("Clock")), clock) << "the match goes on";
  EXPECT_FALSE(Paused()) << "a pad going is not a pause";

  // The button it held comes up after all, late: nothing happens.
  Push(PadButton(7, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false));
  Frames(1);
  EXPECT_EQ(Person().horialAxis, 0);

  Push(PadButton(8, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true));
  Frames(1);
  EXPECT_TRUE(ButtonOf("MoveLeft").pressed());
  EXPECT_EQ(Person().horialAxis, -1) << "a new pad plays";
  Push(PadButton(8, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false));
  Frames(1);
  EXPECT_EQ(Person().horialAxis, 0);
  EXPECT_FALSE(engine->log().Contains("Error in"));
}

/// A controller made up inside SDL: plugging it in and pulling it out go
/// through SDL's own device events, and the back end opens and closes it.
class VirtualPad {
 public:
  VirtualPad() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index >= 0) stick_ = SDL_JoystickOpen(index);  // the test's own hold, to move its buttons
  }
  ~VirtualPad() {
    PullOut();
    if (stick_) SDL_JoystickClose(stick_);
  }
  bool ok() const { return stick_ != nullptr; }
  bool Set(SDL_GameControllerButton b, bool down) {
    return SDL_JoystickSetVirtualButton(stick_, b, down ? SDL_PRESSED : SDL_RELEASED) == 0;
  }
  void PullOut() {
    const SDL_JoystickID id = SDL_JoystickInstanceID(stick_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }

 private:
  SDL_Joystick* stick_ = nullptr;
};

TEST_F(WindowTest, ARealControllerPulledOutLetsGoOfItsRunAndTheNextOnePlugsInAndPlays) {
  // The dummy window never has the focus, and SDL drops a pad's presses in an
  // app without focus unless told otherwise.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  struct HintBack {
    ~HintBack() { SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS); }
  } hintBack;
  Frames(90);
  {
    VirtualPad first;
    if (!first.ok()) GTEST_SKIP() << "no virtual controllers in this SDL: " << SDL_GetError();
    Frames(2);  // the back end opens it
    ASSERT_TRUE(first.Set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true)) << SDL_GetError();
    Frames(2);
    ASSERT_TRUE(ButtonOf("MoveRight").pressed());
    ASSERT_EQ(Person().horialAxis, 1);

    // SDL lets go of a pulled pad's buttons itself before it says the pad is gone.
    first.PullOut();
    Frames(2);
    EXPECT_FALSE(ButtonOf("MoveRight").pressed());
    EXPECT_EQ(Person().horialAxis, 0) << "the run lets go with the pad";
  }
  const int clock = std::stoi(Label("Clock"));
  Frames(70);
  EXPECT_LT(std::stoi(Label("Clock")), clock) << "the match goes on";
  EXPECT_FALSE(Paused());

  VirtualPad next;
  ASSERT_TRUE(next.ok()) << SDL_GetError();
  Frames(2);
  ASSERT_TRUE(next.Set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)) << SDL_GetError();
  Frames(2);
  EXPECT_TRUE(ButtonOf("MoveLeft").pressed());
  EXPECT_EQ(Person().horialAxis, -1) << "the new pad plays";
  ASSERT_TRUE(next.Set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false));
  Frames(2);
  EXPECT_EQ(Person().horialAxis, 0);
  EXPECT_FALSE(engine->log().Contains("Error in"));
}

}  // namespace
}  // namespace kick
