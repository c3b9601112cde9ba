// Which hooks a component's class has is found from its type when it is made,
// the same on every compiler (this suite runs in the clang build too), and the
// engine's per-hook lists hold only the components with the hook.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sound.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

class HooklessPart : public Component {
  KICK_COMPONENT(HooklessPart);
};
class FramePart : public Component {
  KICK_COMPONENT(FramePart);

 public:
  int frames = 0;
  void OnFrame() override { ++frames; }
};
class StepAndTriggerPart : public Component {
  KICK_COMPONENT(StepAndTriggerPart);

 public:
  int steps = 0;
  void OnPhysicsStep() override { ++steps; }
  void OnTriggerEnter(GameObject&) override {}
};
// Inherits its base's frame hook and adds an exit hook of its own, out of reach.
class DerivedFramePart : public FramePart {
  KICK_COMPONENT(DerivedFramePart);

 private:
  void OnTriggerExit(GameObject&) override {}
};

// Only sets what is drawn.
class DrawnPart : public Component {
  KICK_COMPONENT(DrawnPart);

 public:
  static constexpr bool kDrawingOnly = true;
  int frames = 0, steps = 0, firsts = 0;
  void OnFirstFrame() override { ++firsts; }
  void OnFrame() override { ++frames; }
  void OnPhysicsStep() override { ++steps; }
};
static_assert(HooksOf<DrawnPart>().drawingOnly && !HooksOf<FramePart>().drawingOnly);

constexpr bool Same(ComponentHooks h, bool frame, bool step, bool enter, bool exit) {
  return h.frame == frame && h.step == step && h.triggerEnter == enter && h.triggerExit == exit;
}
// At compile time, so every compiler that builds the game checks it.
static_assert(Same(HooksOf<HooklessPart>(), false, false, false, false));
static_assert(Same(HooksOf<FramePart>(), true, false, false, false));
static_assert(Same(HooksOf<StepAndTriggerPart>(), false, true, true, false));
static_assert(Same(HooksOf<DerivedFramePart>(), true, false, false, true));
static_assert(Same(ComponentHooks{}, true, true, true, true), "a class not known has every hook");

TEST(HookLists, ComponentsKnowTheirHooksHoweverTheyAreMade) {
  SceneFixture f;
  f.engine->registry().Register<HooklessPart>();
  f.engine->registry().Register<DerivedFramePart>();
  const ComponentClass* hookless = f.engine->registry().Find("HooklessPart");
  EXPECT_TRUE(Same(hookless->hooks, false, false, false, false)) << "known at registration";
  EXPECT_TRUE(Same(hookless->make()->hooks(), false, false, false, false));
  EXPECT_TRUE(Same(f.engine->registry().Find("DerivedFramePart")->make()->hooks(), true, false, false, true));
  auto& o = f.engine->CreateObject("o");
  EXPECT_TRUE(Same(o.AddComponent<StepAndTriggerPart>().hooks(), false, true, true, false));
  // The engine's own components are made through the registry like the game's.
  f.engine->Frame(0);
  EXPECT_EQ(f.engine->registry().Find("Text")->make()->hooks().frame, HooksOf<Text>().frame);
  EXPECT_EQ(f.engine->registry().Find("Body")->make()->hooks().step, HooksOf<Body>().step);
}

TEST(HookLists, EachPassListsOnlyTheComponentsWithItsHook) {
  SceneFixture f;
  auto& a = f.engine->CreateObject("a");
  a.AddComponent<HooklessPart>();
  auto& framer = a.AddComponent<FramePart>();
  auto& b = f.engine->CreateObject("b");
  auto& stepper = b.AddComponent<StepAndTriggerPart>();
  auto& derived = b.AddComponent<DerivedFramePart>();
  b.AddComponent<HooklessPart>();
  const Engine::HookListSizes sizes = f.engine->hookListSizes();
  EXPECT_EQ(sizes.frame, 2u);
  EXPECT_EQ(sizes.step, 1u);
  EXPECT_EQ(sizes.all, 5u);
  f.engine->Frame(0.02f);
  EXPECT_EQ(framer.frames, 1);
  EXPECT_EQ(derived.frames, 1);
  EXPECT_EQ(stepper.steps, 1);
  // A component added to the running scene joins the lists.
  f.engine->CreateObject("c").AddComponent<FramePart>();
  EXPECT_EQ(f.engine->hookListSizes().frame, 3u);
}

TEST(HookLists, WhileNobodyWatchesWhatOnlySetsTheDrawingIsLeftOut) {
  SceneFixture f;
  Engine& e = *f.engine;
  auto& o = e.CreateObject("o");
  auto& drawn = o.AddComponent<DrawnPart>();
  auto& plain = o.AddComponent<FramePart>();
  EXPECT_TRUE(e.watched());
  RunFrames(e, 2);
  EXPECT_EQ(drawn.frames, 2);
  EXPECT_GT(drawn.steps, 0);

  e.SetWatched(false);
  const int steps = drawn.steps;
  RunFrames(e, 3);
  EXPECT_EQ(drawn.frames, 2);
  EXPECT_EQ(drawn.steps, steps);
  EXPECT_EQ(plain.frames, 5) << "the rest of the scene goes on";
  EXPECT_EQ(e.hookListSizes().frame, 1u);

  e.SetWatched(true);
  RunFrames(e, 1);
  EXPECT_EQ(drawn.frames, 3);
  EXPECT_EQ(drawn.firsts, 1);
}

}  // namespace
}  // namespace kick::test
