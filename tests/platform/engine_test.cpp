// The frame loop: hook order, first-frame timing, scene loads, tags, removal.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine.h"
#include "platform/physics.h"
#include "tests/platform/recorder.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

// Writes a word for each hook call and for each turn of its routine, so a test can compare the
// whole order at once. The hooks use the journal pointer unchecked, so it has to be set before the
// first Frame.
class Order : public Component {
 public:
  std::vector<std::string>* journal = nullptr;
  void OnFirstFrame() override {
    journal->push_back("first");
    StartRoutine(Tick());
  }
  void OnPhysicsStep() override { journal->push_back("step"); }
  void OnFrame() override { journal->push_back("frame"); }
  Routine Tick() {
    for (;;) {
      // The wait comes before the entry, and even a wait of zero lets the current frame end first.
      // A routine started in frame 1 therefore writes its first "routine" in frame 2, after that
      // frame's "frame".
      co_await Wait(0);
      journal->push_back("routine");
    }
  }
};

TEST(FrameLoop, RunsHooksInFrameOrder) {
  SceneFixture f;
  std::vector<std::string> j;
  auto& o = f.engine->CreateObject("o");
  o.AddComponent<Order>().journal = &j;
  // 0.05 s: two whole physics steps now, the remainder carried to the next frame.
  f.engine->Frame(0.05f);
  EXPECT_EQ(j, (std::vector<std::string>{"first", "step", "step", "frame"}));
  j.clear();
  f.engine->Frame(0.01f);  // 0.01 carried + 0.01 = one step
  EXPECT_EQ(j, (std::vector<std::string>{"step", "frame", "routine"}));
}

// Only components whose class has the hook are visited for it, so a hook that a
// class inherits from a game base class must still count.
class StepOnly : public Component {
 public:
  int steps = 0;
  void OnPhysicsStep() override { ++steps; }
};
// Overrides nothing itself, so whatever reaches the journal through it comes from the hooks of
// Order.
class Inherits : public Order {};

TEST(FrameLoop, InheritedHooksAndComponentsAddedLaterAreCalled) {
  SceneFixture f;
  std::vector<std::string> j;
  auto& o = f.engine->CreateObject("o");
  o.AddComponent<Inherits>().journal = &j;
  auto& stepper = o.AddComponent<StepOnly>();
  f.engine->Frame(0.02f);
  EXPECT_EQ(j, (std::vector<std::string>{"first", "step", "frame"}));
  EXPECT_EQ(stepper.steps, 1);
  // Added to a running scene, switched off and on again: still visited.
  auto& late = f.engine->CreateObject("late").AddComponent<StepOnly>();
  late.SetEnabled(false);
  f.engine->Frame(0.02f);
  EXPECT_EQ(late.steps, 0);
  late.SetEnabled(true);
  f.engine->Frame(0.02f);
  EXPECT_EQ(late.steps, 1);
  // One step for each of the three 0.02 s frames: switching the other component off and on does
  // not disturb this one.
  EXPECT_EQ(stepper.steps, 3);
}

TEST(FrameLoop, FirstFrameWaitsForActiveObjectAndEnabledComponent) {
  SceneFixture f;
  std::vector<std::string> j;
  auto& o = f.engine->CreateObject("o");
  auto& r = o.AddComponent<Recorder>();
  r.journal = &j;
  o.SetActive(false);
  RunFrames(*f.engine, 3);
  EXPECT_EQ(j, (std::vector<std::string>{}));
  o.SetActive(true);
  // The object is active again and now the component alone holds the first frame back, so each of
  // the two conditions is tried by itself.
  r.SetEnabled(false);
  RunFrames(*f.engine, 2);
  EXPECT_TRUE(j.empty());
  r.SetEnabled(true);
  f.engine->Frame(0.02f);
  // An assertion rather than an expectation, because j[0] below would read past an empty vector if
  // no hook had run.
  ASSERT_GE(j.size(), 2u);
  EXPECT_EQ(j[0], "r.first");  // before its first step and frame, exactly once
  RunFrames(*f.engine, 5, 0.02f);
  EXPECT_EQ(std::count(j.begin(), j.end(), "r.first"), 1);
}

// Ten seconds would be 500 steps of 0.02 s. The first frame stops at the cap; if the rest were
// kept, the second frame would run a whole batch again instead of the single step expected here.
TEST(FrameLoop, StallRunsAtMostTheCapOfPhysicsSteps) {
  SceneFixture f;
  auto& r = f.engine->CreateObject("o").AddComponent<Recorder>();
  f.engine->Frame(10.0f);  // an app suspended for ten seconds
  EXPECT_EQ(r.steps, Time::kMaxStepsPerFrame);
  f.engine->Frame(0.02f);  // the backlog is dropped, not replayed
  EXPECT_EQ(r.steps, Time::kMaxStepsPerFrame + 1);
}

TEST(FrameLoop, TimeScaleZeroStopsStepsButNotFrames) {
  SceneFixture f;
  auto& r = f.engine->CreateObject("o").AddComponent<Recorder>();
  f.engine->time().SetTimeScale(0);
  RunFrames(*f.engine, 30);
  EXPECT_EQ(r.steps, 0);
  EXPECT_EQ(r.frames, 30);
  EXPECT_EQ(f.engine->time().now(), 0.0);
  f.engine->time().SetTimeScale(1);
  RunFrames(*f.engine, 30);
  EXPECT_GT(r.steps, 20);
}

// Both values start at -1, which no frame length can be, so a hook that was not called fails its
// check.
class DeltaProbe : public Component {
 public:
  float inStep = -1, inFrame = -1;
  void OnPhysicsStep() override { inStep = engine().time().deltaTime(); }
  void OnFrame() override { inFrame = engine().time().deltaTime(); }
};

// A frame of 1/30 s holds one step of 0.02 s with about 0.013 s left over. Both hooks read the
// same deltaTime(), so the engine has to show the fixed step while it steps and the frame's own
// length again before OnFrame.
TEST(FrameLoop, DeltaTimeIsTheFixedStepInsidePhysicsSteps) {
  SceneFixture f;
  auto& p = f.engine->CreateObject("o").AddComponent<DeltaProbe>();
  f.engine->Frame(1.0f / 30.0f);
  EXPECT_FLOAT_EQ(p.inStep, 0.02f);
  EXPECT_FLOAT_EQ(p.inFrame, 1.0f / 30.0f);
}

TEST(Tags, FindSeesActiveObjectsOnly) {
  SceneFixture f;
  auto& parent = f.engine->CreateObject("parent");
  auto& a = f.engine->CreateObject("a", &parent);
  auto& b = f.engine->CreateObject("b");
  a.SetTag("Ball");
  b.SetTag("Ball");
  // Both objects match and the one created first is expected. Later checks can then see the search
  // pass over it once its parent is inactive.
  EXPECT_EQ(f.engine->FindWithTag("Ball"), &a);
  EXPECT_EQ(f.engine->FindAllWithTag("Ball").size(), 2u);
  parent.SetActive(false);  // inactive through its parent
  EXPECT_EQ(f.engine->FindWithTag("Ball"), &b);
  b.SetActive(false);
  EXPECT_EQ(f.engine->FindWithTag("Ball"), nullptr);
  EXPECT_TRUE(f.engine->FindAllWithTag("Ball").empty());
}

TEST(Removal, TakesEffectAtEndOfFrameAndEmptiesHandles) {
  SceneFixture f;
  auto& o = f.engine->CreateObject("o");
  auto& child = f.engine->CreateObject("child", &o);
  Ref<GameObject> ro = o.ref(), rc = child.ref();
  auto& r = child.AddComponent<Recorder>();
  Ref<Recorder> rr = r.ref<Recorder>();
  f.engine->Remove(o);
  EXPECT_TRUE(ro);  // still there until the frame ends
  f.engine->Frame(1.0f / 60);
  // From here on o, child and r refer to removed objects, so the checks use the handles alone. The
  // child and its component go with the parent, although only the parent was removed.
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rr);
  EXPECT_EQ(rr.get(), nullptr);
  EXPECT_THROW(rr->frames++, MissingReference);
}

// A growing ticks shows that the routine is alive. The tests register the class, which lets scene
// JSON create it by name.
class Spawner : public Component {
  KICK_COMPONENT(Spawner);

 public:
  int ticks = 0;
  void OnFirstFrame() override { StartRoutine(Count()); }
  Routine Count() {
    for (;;) {
      co_await Wait(0.1);
      ++ticks;
    }
  }
};

constexpr const char* kTwoObjects = R"({"objects": [
  {"name": "Keeper", "components": [{"class": "Spawner"}]},
  {"name": "Other", "tag": "T", "components": [{"class": "Spawner"}]}
]})";

TEST(SceneLoad, TakesEffectNextFrameKeepsSurvivorsEndsRoutines) {
  SceneFixture f;
  f.engine->registry().Register<Spawner>();
  // Tag T is on Other in the first scene and on New in this one, so finding it at the end means
  // the new scene's object exists.
  f.dir.Write("scenes/Second.json", R"({"objects": [{"name": "New", "tag": "T"}]})");
  f.Load("First", kTwoObjects);
  RunFrames(*f.engine, 30);
  GameObject* keeper = f.engine->Find("Keeper");
  ASSERT_NE(keeper, nullptr);
  f.engine->DontDestroyOnLoad(*keeper);
  auto* keptSpawner = keeper->GetComponent<Spawner>();
  // The load will free this object, so it is held by handle; Keeper survives and a plain pointer
  // is enough.
  Ref<GameObject> other = f.engine->Find("Other")->ref();
  auto otherSpawner = other->GetRef<Spawner>();
  const int otherTicks = otherSpawner->ticks;
  EXPECT_GT(otherTicks, 0);

  f.engine->LoadScene("Second");
  EXPECT_EQ(f.engine->activeScene(), "First");  // not before the next frame
  EXPECT_TRUE(other);
  f.engine->Frame(1.0f / 60);
  EXPECT_EQ(f.engine->activeScene(), "Second");
  EXPECT_FALSE(other);         // removed with its routine
  EXPECT_FALSE(otherSpawner);
  ASSERT_EQ(f.engine->Find("Keeper"), keeper);  // the survivor's routine goes on
  // Read after the load, so any growth comes from frames in the new scene.
  const int before = keptSpawner->ticks;
  RunFrames(*f.engine, 30);
  EXPECT_GT(keptSpawner->ticks, before);
  EXPECT_NE(f.engine->FindWithTag("T"), nullptr);
}

TEST(SceneLoad, ABadSceneLeavesTheCurrentOneRunning) {
  SceneFixture f;
  f.engine->registry().Register<Spawner>();
  f.Load("First", kTwoObjects);
  f.dir.Write("scenes/Broken.json", R"({"objects": [{"name": "X", "components": [{"class": "Nope"}]}]})");
  // Only Spawner was registered, so the class "Nope" is unknown. The load fails inside the next
  // frame, which has to leave the scene name and objects as they were.
  f.engine->LoadScene("Broken");
  f.engine->Frame(1.0f / 60);
  EXPECT_EQ(f.engine->activeScene(), "First");
  EXPECT_NE(f.engine->Find("Keeper"), nullptr);
  EXPECT_NE(f.engine->log().lines().back().find("unknown class \"Nope\""), std::string::npos);
}

class Finder : public Component {
  KICK_COMPONENT(Finder);

 public:
  GameObject* found = nullptr;
  void OnCreate() override { found = engine().FindWithTag("Late"); }
};

// Early stands before Late in the scene. If its OnCreate ran as soon as it was built, Late would
// not exist yet and found would stay null.
TEST(SceneLoad, CreationHooksRunAfterEveryObjectExists) {
  SceneFixture f;
  f.engine->registry().Register<Finder>();
  f.Load("S", R"({"objects": [{"name": "Early", "components": [{"class": "Finder"}]}, {"name": "Late", "tag": "Late"}]})");
  EXPECT_EQ(f.engine->Find("Early")->GetComponent<Finder>()->found, f.engine->Find("Late"));
}

class Thrower : public Component {
 public:
  int frames = 0;
  // Counts first and fails afterwards: going through the empty handle throws, so frames still
  // grows on each call.
  void OnFrame() override {
    ++frames;
    Ref<GameObject> none;
    none->SetActive(false);
  }
};

TEST(FrameLoop, AHookThatFailsIsLoggedAndTheGameGoesOn) {
  SceneFixture f;
  auto& t = f.engine->CreateObject("o").AddComponent<Thrower>();
  RunFrames(*f.engine, 3);
  // Three calls in three frames: a hook that has thrown is called again in the next frame, not
  // switched off.
  EXPECT_EQ(t.frames, 3);
  EXPECT_NE(f.engine->log().lines().front().find("Error in"), std::string::npos);
}

}  // namespace
}  // namespace kick::test
