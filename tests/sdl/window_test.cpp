// The window back end over SDL's dummy video driver, fed events through
// SDL_PushEvent: no display, focus loss during a match, sleeping in the
// background, and F12 screenshots.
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
    if (c.open) EXPECT_FALSE(window->isAsleep()) << c.what;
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

}  // namespace
}  // namespace kick
