// Timed routines: when waits end, who owns a routine, what stops it.
#include <gtest/gtest.h>

#include <array>

#include "platform/engine.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

class Waiter : public Component {
 public:
  double seconds = 0;
  std::vector<std::uint64_t> resumedAt;  // frame numbers
  std::uint64_t startedAt = 0;
  void Begin() {
    startedAt = engine().time().frame();
    StartRoutine(Run());
  }
  Routine Run() {
    co_await Wait(seconds);
    resumedAt.push_back(engine().time().frame());
  }
};

Waiter& MakeWaiter(Engine& e, double seconds) {
  auto& w = e.CreateObject("w").AddComponent<Waiter>();
  w.seconds = seconds;
  return w;
}

TEST(Routines, WaitOfZeroEndsOnTheNextFrame) {
  SceneFixture f;
  auto& w = MakeWaiter(*f.engine, 0);
  f.engine->Frame(1.0f / 60);
  w.Begin();  // between frames, like a button handler
  EXPECT_TRUE(w.resumedAt.empty());
  f.engine->Frame(1.0f / 60);
  ASSERT_EQ(w.resumedAt.size(), 1u);
  EXPECT_EQ(w.resumedAt[0], w.startedAt + 1);
}

class SelfRestart : public Component {
 public:
  int rounds = 0;
  std::vector<std::uint64_t> frames;
  void OnFirstFrame() override { StartRoutine(Loop()); }
  Routine Loop() {
    for (int i = 0; i < 3; ++i) {
      co_await Wait(0);
      frames.push_back(engine().time().frame());
    }
  }
};

TEST(Routines, WaitOfZeroNeverResumesInTheFrameItBegan) {
  SceneFixture f;
  auto& s = f.engine->CreateObject("s").AddComponent<SelfRestart>();
  RunFrames(*f.engine, 5);
  // Started in frame 1; each wait of 0 costs exactly one frame.
  EXPECT_EQ(s.frames, (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST(Routines, EachWaitEndsOnTheFirstFrameAtOrAfterItsTime) {
  struct Case {
    double wait;
    float dt;
    std::uint64_t frames;  // frames after the start frame
  };
  const Case cases[] = {
      {1.0, 1.0f / 60, 60},   // sixty frames of 1/60 make a whole second, float noise or not
      {1.0, 1.0f / 30, 30},
      {0.5, 0.3f, 2},         // 0.6 s is the first frame at or after 0.5 s
      {3.0, 1.0f / 60, 180},
      {0.01, 1.0f / 60, 1},
  };
  for (const Case& c : cases) {
    SceneFixture f;
    auto& w = MakeWaiter(*f.engine, c.wait);
    f.engine->Frame(c.dt);
    w.Begin();
    for (int i = 0; i < 400 && w.resumedAt.empty(); ++i) f.engine->Frame(c.dt);
    ASSERT_EQ(w.resumedAt.size(), 1u) << c.wait;
    EXPECT_EQ(w.resumedAt[0] - w.startedAt, c.frames) << "wait " << c.wait << " at dt " << c.dt;
  }
}

TEST(Routines, TimeScaleZeroHoldsEveryWait) {
  SceneFixture f;
  auto& w = MakeWaiter(*f.engine, 0.5);
  f.engine->Frame(1.0f / 60);
  w.Begin();
  f.engine->time().SetTimeScale(0);
  RunFrames(*f.engine, 600);
  EXPECT_TRUE(w.resumedAt.empty());
  f.engine->time().SetTimeScale(1);
  RunFrames(*f.engine, 30);
  EXPECT_EQ(w.resumedAt.size(), 1u);
}

TEST(Routines, GoOnWhileTheComponentIsSwitchedOff) {
  SceneFixture f;
  auto& w = MakeWaiter(*f.engine, 0.1);
  f.engine->Frame(1.0f / 60);
  w.Begin();
  w.SetEnabled(false);
  RunFrames(*f.engine, 10);
  EXPECT_EQ(w.resumedAt.size(), 1u);
}

class Counter : public Component {
 public:
  int* ticks = nullptr;
  void Begin() { StartRoutine(Run()); }
  Routine Run() {
    for (;;) {
      co_await Wait(0);
      ++*ticks;
    }
  }
};

TEST(Routines, EndWhenTheirComponentIsRemoved) {
  SceneFixture f;
  int ticks = 0;
  auto& o = f.engine->CreateObject("o");
  auto& c = o.AddComponent<Counter>();
  c.ticks = &ticks;
  c.Begin();
  RunFrames(*f.engine, 3);
  EXPECT_EQ(ticks, 3);
  f.engine->Remove(o);
  RunFrames(*f.engine, 5);  // pending removal already silences it
  EXPECT_EQ(ticks, 3);
}

class Chain : public Component {
 public:
  std::vector<std::string> log;
  void OnFirstFrame() override { StartRoutine(First()); }
  Routine First() {
    log.push_back("first:start");
    co_await Wait(0.1);
    StartRoutine(Second());  // a routine starting another runs it at once
    log.push_back("first:end");
  }
  Routine Second() {
    log.push_back("second:start");
    co_await Wait(0.1);
    log.push_back("second:end");
  }
};

TEST(Routines, ARoutineMayStartAnother) {
  SceneFixture f;
  auto& c = f.engine->CreateObject("o").AddComponent<Chain>();
  RunFrames(*f.engine, 30);
  EXPECT_EQ(c.log, (std::vector<std::string>{"first:start", "second:start", "first:end", "second:end"}));
  EXPECT_EQ(c.routineCount(), 0u);
}

// Routines of three frame sizes: small, a few hundred bytes of locals, and
// more than the recycled sizes hold. Each fills its locals with its own mark
// and checks them after every wait, so a frame handed to a new routine while
// its own is still waiting shows up as a wrong mark.
class Marks : public Component {
 public:
  int checked = 0, wrong = 0;
  template <std::size_t N>
  Routine Hold(int mark, double seconds) {
    std::array<int, N> locals;
    locals.fill(mark);
    for (int i = 0; i < 3; ++i) {
      co_await Wait(seconds);
      for (int v : locals) wrong += v != mark;
      ++checked;
    }
  }
};

TEST(Routines, ManyOfEverySizeComeAndGoWithoutTouchingEachOthersLocals) {
  SceneFixture f;
  auto& m = f.engine->CreateObject("o").AddComponent<Marks>();
  int mark = 0, started = 0;
  for (int round = 0; round < 6; ++round) {
    // Short ones end while the long ones of earlier rounds still wait.
    for (int k = 0; k < 4; ++k, ++started) {
      const double seconds = k % 2 ? 0.05 : 0.3;
      m.StartRoutine(m.Hold<2>(++mark, seconds));
      m.StartRoutine(m.Hold<100>(++mark, seconds));
      m.StartRoutine(m.Hold<600>(++mark, seconds));
    }
    RunFrames(*f.engine, 7);
  }
  RunSeconds(*f.engine, 2);
  EXPECT_EQ(m.routineCount(), 0u);
  EXPECT_EQ(m.checked, started * 3 * 3);
  EXPECT_EQ(m.wrong, 0);
}

// One component's routine starts the first routine of another, which has had
// none (and, the second time, whose routines have all ended).
class Starter : public Component {
 public:
  Waiter* other = nullptr;
  Routine Run() {
    co_await Wait(0);
    other->Begin();
  }
};

TEST(Routines, AFirstRoutineStartedFromAnotherComponentsRoutineRunsNextFrame) {
  SceneFixture f;
  auto& w = MakeWaiter(*f.engine, 0);
  auto& s = f.engine->CreateObject("s").AddComponent<Starter>();
  s.other = &w;
  for (int round = 0; round < 2; ++round) {
    f.engine->Frame(1.0f / 60);
    s.StartRoutine(s.Run());
    RunFrames(*f.engine, 3);
    ASSERT_EQ(w.resumedAt.size(), static_cast<std::size_t>(round + 1));
    EXPECT_EQ(w.resumedAt.back(), w.startedAt + 1);
  }
}

}  // namespace
}  // namespace kick::test
