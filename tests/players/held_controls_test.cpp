// A run held through everything that takes the match's controls away for a
// while, on the shipped "Game" scene: the computer's push hides them, the pause
// panel covers them. Whatever holds the run (a key, a pad button, a finger)
// runs again when they come back, without being pressed again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/register.h"
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/layout.h"
#include "platform/script.h"
#include "players/player.h"
#include "players/push.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

// Checks that a held key, pad button or finger drives the person again once the controls return
// after a push, a pause or a goal, and that letting go stops the run. HeldScene joins the match
// scene to an Input: events go in through the Input, then Frames lets it refresh the held controls
// before the engine steps. The tests read the result from the button's pressed state, the person's
// horialAxis and the body's velocity. The table-driven tests build a new scene for each case, so
// nothing held leaks into the next one. The last test drives the engine through a script and reads
// its printed dumps instead.
struct HeldScene : MatchScene {
  Input input;
  HeldScene() {
    input.SetScreen(Screen::ForPixels(1920, 1080));
    Frames(90);  // past the kick-off and the clock's first second
  }
  /// Frames as a back end runs them: its events, then a look at held controls.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The refresh comes before the frame, so a control that came back in the last frame can be
      // pressed again by its held source before this one runs.
      input.Refresh(*e);
      e->Frame(kFrame);
    }
  }
  Button& ButtonOf(const std::string& name) const { return *Obj(name).GetComponent<Button>(); }
  Player& person() const { return *Obj("Player").GetComponent<Player>(); }
  Body& body() const { return *Obj("Player").body(); }
  /// The window fractions of a control's centre.
  std::pair<float, float> CentreOf(const std::string& name) const {
    const Screen& s = input.screen();
    const Vec2 c = UiRect(Obj(name), s).center();
    // Input takes fractions of the window with y counted from the top, while the canvas counts it
    // from the bottom. A centre a quarter of the way up the canvas therefore gives 0.75.
    return {c.x / s.canvasWidth, 1 - c.y / s.canvasHeight};
  }
  // Both events arrive with no frame between them, so callers run frames afterwards to let the tap
  // take effect.
  void Tap(const char* key) {
    input.KeyDown(*e, key);
    input.KeyUp(*e, key);
  }
  bool paused() const { return e->time().timeScale() == 0; }
};

struct RunSource {
  const char* what;
  // A plain function pointer is enough because the lambdas in the table capture nothing; the scene
  // comes in as an argument. The same function presses with true and lets go with false.
  void (*hold)(HeldScene&, bool down);
};

const RunSource kRunSources[] = {
    {"key", [](HeldScene& m, bool down) { down ? m.input.KeyDown(*m.e, "Right") : m.input.KeyUp(*m.e, "Right"); }},
    {"pad button", [](HeldScene& m, bool down) { m.input.GamepadButton(*m.e, 0, "dpright", down); }},
    {"finger", [](HeldScene& m, bool down) {
       // The centre is looked up at the moment of the call, and the same pointer id {0, 1} is used
       // for down and up, so the release ends the press that was made earlier.
       const auto at = m.CentreOf("MoveRight");
       down ? m.input.PointerDown(*m.e, {0, 1}, at.first, at.second) : m.input.PointerUp(*m.e, {0, 1}, at.first, at.second);
     }},
};

TEST(HeldRun, RunsAgainWhenThePushGivesTheControlsBack) {
  for (const RunSource& src : kRunSources) {
    HeldScene m;
    m.Obj("Player").SetPosition({-4, m.Obj("Player").position().y});
    src.hold(m, true);
    m.Frames(1);
    ASSERT_EQ(m.person().horialAxis, 1) << src.what;

    const Push& push = *m.Obj("PushZoneAI").GetComponent<Push>();
    // The trigger handler is called directly, so the push starts at a known frame without steering
    // the two characters together.
    m.Obj("PushZoneAI").GetComponent<Push>()->OnTriggerEnter(m.Obj("Player"));
    m.Frames(1);
    EXPECT_FALSE(m.Obj("MoveRight").activeInHierarchy()) << src.what << ": the push hides the controls";
    // The push lasts its delay, turned into frames; the extra frame leaves room for the controls
    // to return and the held source to be found again.
    m.Frames(static_cast<int>(WaitFrames(push.delay)) + 1);
    ASSERT_TRUE(m.Obj("MoveRight").activeInHierarchy()) << src.what;
    EXPECT_TRUE(m.ButtonOf("MoveRight").pressed()) << src.what << ": back under the held source";
    EXPECT_EQ(m.person().horialAxis, 1) << src.what << ": the person runs on without a new press";
    m.Frames(30);
    EXPECT_GT(m.body().velocity().x, 1) << src.what;

    // Letting go after the return shows that the run still belongs to its source and was not
    // simply left switched on.
    src.hold(m, false);
    m.Frames(1);
    EXPECT_EQ(m.person().horialAxis, 0) << src.what;
  }
}

TEST(HeldRun, RunsAgainWhenThePausePanelClosesOverIt) {
  for (const RunSource& src : kRunSources) {
    // The source goes down either before the panel opens or while it is open. With the finger left
    // out of the second pass, that makes five cases from three sources.
    for (bool pressedWhilePaused : {false, true}) {
      if (pressedWhilePaused && std::string(src.what) == "finger") continue;  // a finger lands on the panel
      const std::string what = std::string(src.what) + (pressedWhilePaused ? ", held down while paused" : "");
      HeldScene m;
      if (!pressedWhilePaused) src.hold(m, true);
      m.Tap("Escape");
      m.Frames(2);
      ASSERT_TRUE(m.paused()) << what;
      // This has force when the source was held before the pause; in the other pass nothing has
      // been pressed yet.
      EXPECT_FALSE(m.ButtonOf("MoveRight").pressed()) << what << ": out of reach under the panel";
      if (pressedWhilePaused) src.hold(m, true);
      m.Frames(2);
      m.Tap("Return");
      m.Frames(2);
      ASSERT_FALSE(m.paused()) << what;
      EXPECT_TRUE(m.ButtonOf("MoveRight").pressed()) << what;
      EXPECT_EQ(m.person().horialAxis, 1) << what;
      src.hold(m, false);
      m.Frames(1);
      EXPECT_EQ(m.person().horialAxis, 0) << what;
    }
  }
}

/// What happens between the goal and the kickoff while a run is held.
struct PauseCase {
  const char* what;
  /// Runs during the goal pause, with the source down from `heldBefore`.
  void (*during)(HeldScene&, const RunSource&);
  // When true, the test presses the source before the goal and `during` must not need to; when
  // false, `during` makes the press itself.
  bool heldBefore;
};

void HoldNow(HeldScene& m, const RunSource& src) { src.hold(m, true); }

const PauseCase kPauseCases[] = {
    {"pressed during the celebration", HoldNow, false},
    {"held from before the goal", [](HeldScene&, const RunSource&) {}, true},
    {"the push ends during the celebration", [](HeldScene& m, const RunSource& src) {
       src.hold(m, true);
       m.Obj("PushZoneAI").GetComponent<Push>()->OnTriggerEnter(m.Obj("Player"));
       // The push must end before the goal pause does, because the test still expects isScore
       // right after this step.
       m.Frames(static_cast<int>(WaitFrames(m.Obj("PushZoneAI").GetComponent<Push>()->delay)) + 2);
     }, false},
    {"paused and resumed during the celebration", [](HeldScene& m, const RunSource& src) {
       src.hold(m, true);
       m.Tap("Escape");
       m.Frames(2);
       m.Tap("Return");
     }, false},
    {"restarted from the pause panel during the celebration", [](HeldScene& m, const RunSource& src) {
       src.hold(m, true);
       m.Tap("Escape");
       m.Frames(2);
       // The button is worked directly, not through the Input, so the click sends no event that
       // could disturb the held source.
       m.ButtonOf("ButtonRestart").Press();
       m.ButtonOf("ButtonRestart").Release(true);
     }, false},
};

TEST(HeldRun, RunsFromTheKickOffAfterAGoal) {
  for (const RunSource& src : kRunSources) {
    for (const PauseCase& c : kPauseCases) {
      const std::string what = std::string(src.what) + ", " + c.what;
      HeldScene m;
      if (c.heldBefore) src.hold(m, true);
      m.Frames(1);
      // This is 1 when the run was held before the goal and 0 otherwise. A press during the pause
      // must leave it at that value until the kickoff.
      const float before = m.person().horialAxis;
      m.ball().SetPosition(m.Obj("GoalsRight").position());
      ASSERT_GE(RunUntil(*m.e, [&] { return m.gc().isScore; }, 0.5), 0) << what;
      c.during(m, src);
      m.Frames(1);
      ASSERT_TRUE(m.gc().isScore) << what;
      EXPECT_EQ(m.person().horialAxis, before) << what << ": the run stays as it was during the pause";
      // The full three-second pause is counted again from here, although `during` may have used up
      // part of it, so the kickoff has passed in every case.
      m.Frames(static_cast<int>(WaitFrames(3)) + 1);
      ASSERT_FALSE(m.gc().isScore) << what << ": the kickoff";
      ASSERT_FALSE(m.paused()) << what;
      // A person who ran on through the pause may have been pushed by the
      // computer; the controls come back before the check.
      for (int i = 0; i < 120 && !m.Obj("MoveRight").activeInHierarchy(); ++i) m.Frames(1);
      m.Frames(1);
      EXPECT_EQ(m.person().horialAxis, 1) << what << ": the held source runs without a new press";
      m.Frames(20);
      EXPECT_GT(m.body().velocity().x, 1) << what;
      src.hold(m, false);
      m.Frames(1);
      EXPECT_EQ(m.person().horialAxis, 0) << what;
    }
  }
}

TEST(HeldRun, ALetGoDuringTheCelebrationStopsAndAHeldJumpDoesNotJumpAtTheKickOff) {
  HeldScene m;
  m.input.KeyDown(*m.e, "Right");
  m.Frames(1);
  m.ball().SetPosition(m.Obj("GoalsRight").position());
  ASSERT_GE(RunUntil(*m.e, [&] { return m.gc().isScore; }, 0.5), 0);
  m.input.KeyUp(*m.e, "Right");
  m.Frames(1);
  EXPECT_EQ(m.person().horialAxis, 0) << "letting go stops in every state";
  // A jump is a tap: one held through the kickoff is not a surprise jump.
  m.input.KeyDown(*m.e, "Up");
  m.input.GamepadButton(*m.e, 0, "a", true);
  m.Frames(static_cast<int>(WaitFrames(3)) + 30);
  ASSERT_FALSE(m.gc().isScore);
  EXPECT_EQ(m.person().horialAxis, 0);
  EXPECT_NEAR(m.body().velocity().y, 0, 0.05f) << "no jump at the kickoff";
  // Height is checked along with speed, because a jumper at the top of its arc also has a vertical
  // speed near zero.
  EXPECT_LT(m.Obj("Player").position().y, -2.1f) << "still on the ground";
}

TEST(HeldRun, RockingOnTheKeysTurnsAndNeverStops) {
  for (bool olderFirst : {true, false}) {
    HeldScene m;
    m.input.KeyDown(*m.e, "Right");
    m.Frames(1);
    m.input.KeyDown(*m.e, "Left");
    m.Frames(1);
    EXPECT_EQ(m.person().horialAxis, -1);
    // With olderFirst, Right goes up and Left keeps running at -1. Without it, Left goes up and
    // the run must fall back to Right at 1, though Right was pressed first and got no new event.
    m.input.KeyUp(*m.e, olderFirst ? "Right" : "Left");
    m.Frames(1);
    EXPECT_EQ(m.person().horialAxis, olderFirst ? -1 : 1) << "the key still held runs";
    m.input.KeyUp(*m.e, olderFirst ? "Left" : "Right");
    m.Frames(1);
    EXPECT_EQ(m.person().horialAxis, 0);
  }
}

TEST(HeldRun, TheRunButtonsTouchAreasMeetAndTheirPicturesStayAsTheyAre) {
  HeldScene m;
  const Screen& s = m.input.screen();
  const Rect left = UiRect(m.Obj("MoveLeft"), s), right = UiRect(m.Obj("MoveRight"), s);
  ASSERT_LT(left.x + left.w, right.x) << "the pictures stand apart";
  const float y = left.center().y;
  // Every point between their pictures finds one of them.
  for (float x = left.x + left.w; x < right.x; x += 1) {
    // The step is one canvas unit, along the height of the left button's centre, so even a narrow
    // gap between the touch areas would show up as a miss.
    const PointerHit hit = HitTest(*m.e, s, {x, y});
    EXPECT_TRUE(hit.button == &m.ButtonOf("MoveLeft") || hit.button == &m.ButtonOf("MoveRight")) << x;
  }
  // A thumb sliding from one to the other across the old gap turns the run.
  const auto from = m.CentreOf("MoveLeft"), to = m.CentreOf("MoveRight");
  m.input.PointerDown(*m.e, {0, 1}, from.first, from.second);
  m.Frames(1);
  EXPECT_EQ(m.person().horialAxis, -1);
  for (int i = 1; i <= 8; ++i) {
    const float t = static_cast<float>(i) / 8;
    // No frame runs between the moves, so the turn has to come from the move event itself. Step 4
    // is halfway, and step 8 gives t = 1, the centre of MoveRight.
    m.input.PointerMove(*m.e, {0, 1}, from.first + (to.first - from.first) * t, from.second);
    EXPECT_NE(m.person().horialAxis, 0) << "step " << i;
  }
  EXPECT_EQ(m.person().horialAxis, 1);
  // On to jump: the run lets go and nobody jumps.
  const float groundY = m.Obj("Player").position().y;
  const auto jump = m.CentreOf("Jump");
  // The finger slides onto Jump without lifting. The 20 frames that follow would give a mistaken
  // jump time to show in the height.
  m.input.PointerMove(*m.e, {0, 1}, jump.first, jump.second);
  m.Frames(20);
  EXPECT_EQ(m.person().horialAxis, 0);
  EXPECT_FALSE(m.ButtonOf("Jump").pressed());
  EXPECT_NEAR(m.Obj("Player").position().y, groundY, 0.05f) << "no jump";
}

/// Frames of 1/60 s with no events and no pictures, which looks at held
/// controls once a frame as the real back ends do.
class RefreshingBackend : public Backend {
 public:
  explicit RefreshingBackend(Input& input) : input_(input) {}
  bool PollEvents(Engine& engine) override {
    input_.Refresh(engine);
    return true;
  }
  float NextFrameSeconds() override { return 1.0f / 60.0f; }
  void Present(Engine&) override {}
  bool Screenshot(Engine&, const std::filesystem::path&, std::string* error) override {
    *error = "no screenshots here";
    return false;
  }

 private:
  // Held by reference and not owned, so the Input must outlive the back end; the test declares it
  // first.
  Input& input_;
};

TEST(HeldRun, AScriptedKeyHeldFromTheKickOffRunsOnAfterThePush) {
  Engine e(QuietConfig(BuiltAssets()));
  RegisterGameComponents(e.registry());
  ASSERT_TRUE(e.LoadSceneNow("Menu"));
  Input input;
  input.SetScreen(Screen::ForPixels(1920, 1080));
  RefreshingBackend backend(input);
  std::ostringstream out, err;
  ScriptRunner runner(e, backend, input, ScriptConfig{60, {}}, out, err);
  ASSERT_EQ(runner.RunFile(KICKABOUT_SOURCE_DIR "/tests/e2e/held_run.script"), 0) << err.str();

  struct Moment {
    // Both fields keep these defaults when a dump does not list the object, so a missing MoveRight
    // counts as controls gone.
    bool controls = false;
    float vx = 0;
  };
  std::vector<Moment> at;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    // The output may mix other text with the dumps; only lines that open a JSON object are parsed.
    if (!line.starts_with("{")) continue;
    Moment m;
    const auto dump = nlohmann::json::parse(line);
    for (const auto& o : dump.at("objects")) {
      if (o.at("name") == "Player") m.vx = o.at("velocity")[0];
      if (o.at("name") == "MoveRight") m.controls = o.at("active");
    }
    at.push_back(m);
  }
  ASSERT_EQ(at.size(), 22u) << out.str();
  EXPECT_TRUE(at[0].controls);
  EXPECT_GT(at[0].vx, 1) << "the held key runs";
  // The scan finds the first dump without controls, then the first one after it that has them
  // again. The asserts on `gone` and `back` keep the later reads inside the vector.
  std::size_t gone = 0;
  while (gone < at.size() && at[gone].controls) ++gone;
  ASSERT_LT(gone, at.size()) << "the computer never pushed";
  std::size_t back = gone;
  while (back < at.size() && !at[back].controls) ++back;
  ASSERT_LT(back, at.size()) << "the controls never came back";
  EXPECT_GT(at[back].vx, 1) << "a quarter second after the controls came back the key still runs";
}

}  // namespace
}  // namespace kick::test
