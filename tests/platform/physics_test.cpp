// The physics layer on Box2D: trigger delivery, switching colliders and
// overlap queries.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/physics.h"
#include "tests/platform/physics_world.h"
#include "tests/platform/recorder.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

// Does in its trigger hook what a game hook may do: moves the other object, changes its own
// collider and switches its own object off. It notes whether Box2D's world was still locked at
// that moment.
class LockProbe : public Component {
 public:
  bool sawLocked = false;
  int enters = 0;
  void OnTriggerEnter(GameObject& other) override {
    ++enters;
    sawLocked = engine().physics().world().IsLocked();
    // All of these assert inside a Box2D callback; after the step they are fine.
    other.SetPosition({5, 5});
    gameObject().GetComponent<Collider>()->SetTrigger(false);
    gameObject().SetActive(false);
  }
};

TEST(Triggers, AreDeliveredAfterTheStepWhereChangesAreAllowed) {
  World w;
  auto& zone = w.Zone("Goal", {0, 0}, {2, 2});
  auto& probe = zone.AddComponent<LockProbe>();
  w.Ball({0, 0});
  // The ball is inside from the start, so the first step reports the overlap. The second step
  // shows that the hook's changes leave a world that can step on, and that the enter is not
  // repeated.
  w.Steps(2);
  EXPECT_EQ(probe.enters, 1);
  EXPECT_FALSE(probe.sawLocked);
  EXPECT_FALSE(zone.activeSelf());
}

TEST(Triggers, ReachSwitchedOffComponentsOfTheColliderAndItsBody) {
  World w;
  auto& zone = w.Zone("Goal", {0, 0}, {2, 2});
  auto& zoneRec = zone.AddComponent<Recorder>();
  // Switching a component off silences its frame hooks but not its trigger hooks, which the two
  // enters counted below depend on.
  zoneRec.SetEnabled(false);
  auto& ball = w.Ball({0, 3});
  // A trigger on a child of the ball: moved by the ball's body, heard by both.
  auto& reach = w.e.CreateObject("reach", &ball);
  reach.SetTag("Reach");
  auto& reachCol = reach.AddComponent<Collider>();
  reachCol.SetShape(ColliderShape::Circle);
  reachCol.SetRadius(0.5f);
  reachCol.SetTrigger(true);
  auto& reachRec = reach.AddComponent<Recorder>();
  auto& ballRec = ball.AddComponent<Recorder>();
  w.Steps(1);
  // At height 3 the reach circle ends at 2.5 and the zone's top is at 1, so nothing overlaps yet.
  EXPECT_EQ(zoneRec.enters, 0);
  ball.SetPosition({0, 0});
  w.Steps(1);
  EXPECT_EQ(zoneRec.enters, 2);  // the ball and its reach zone, though switched off
  EXPECT_EQ(ballRec.enters, 2);  // its own collider and its child's
  // The child hears only of its own collider, while the ball's body hears of both. The zone has
  // one collider, so one enter is all that can arrive here.
  EXPECT_EQ(reachRec.enters, 1);
  EXPECT_EQ(reachRec.lastOther, "Goal");
  ball.SetPosition({0, 6});
  w.Steps(1);
  EXPECT_EQ(zoneRec.exits, 2);
  EXPECT_EQ(reachRec.exits, 1);
}

// The ball sits 2 units from the nearest edge of the 4x4 box, so the single step against the solid
// box cannot push it out. It is still inside when the trigger comes back, which the second enter
// needs.
TEST(Triggers, ATriggerSwitchedToSolidAndBackWhileOverlapping) {
  World w;
  auto& zone = w.Zone("Body", {0, 0}, {4, 4});
  auto& rec = w.Ball({0, 0}).AddComponent<Recorder>();
  w.Steps(1);
  ASSERT_EQ(rec.enters, 1);
  auto* col = zone.GetComponent<Collider>();
  col->SetTrigger(false);
  w.Steps(1);
  EXPECT_EQ(rec.exits, 1);  // a solid collider is no trigger overlap any more
  EXPECT_FALSE(col->isTrigger());
  col->SetTrigger(true);
  w.Steps(1);
  EXPECT_EQ(rec.enters, 2);  // and a trigger again while still overlapping
  EXPECT_EQ(rec.exits, 1);
}

TEST(Triggers, AColliderSwitchedOffAndOnEvenWithASleepingBodyInside) {
  World w;
  auto& zone = w.Zone("Zone", {0, 0}, {2, 2});
  auto& ball = w.Ball({0, 0});
  auto& rec = ball.AddComponent<Recorder>();
  w.Steps(1);
  ASSERT_EQ(rec.enters, 1);
  auto* col = zone.GetComponent<Collider>();
  // Switching the collider off takes its shape out of the world at once, before any step. The exit
  // still has to reach the ball, and does so with the next step.
  col->SetEnabled(false);
  EXPECT_FALSE(col->inWorld());
  w.Steps(1);
  EXPECT_EQ(rec.exits, 1);
  ball.body()->b2()->SetAwake(false);  // Box2D would never begin a contact with it
  // The zone's body is static and the ball is asleep, and Box2D skips a pair in which no moving
  // body is awake. Putting the collider back therefore has to wake what lies inside it, or the
  // second enter would not come.
  col->SetEnabled(true);
  w.Steps(1);
  EXPECT_EQ(rec.enters, 2);
  // Deactivating the zone's object ends the overlap the same way.
  zone.SetActive(false);
  w.Steps(1);
  EXPECT_EQ(rec.exits, 2);
}

// The zone is static, and Box2D makes a contact only if at least one of the two bodies is dynamic.
// A kinematic ball inside the zone is therefore not reported, however long it stays there.
TEST(Triggers, NeedADynamicBody) {
  for (BodyType type : {BodyType::Dynamic, BodyType::Kinematic}) {
    World w;
    w.Zone("Zone", {0, 0}, {2, 2});
    auto& rec = w.Ball({0, 0}, type).AddComponent<Recorder>();
    w.Steps(2);
    EXPECT_EQ(rec.enters, type == BodyType::Dynamic ? 1 : 0);
  }
}

TEST(Triggers, AreNotDeliveredToRemovedObjects) {
  World w;
  auto& zone = w.Zone("Zone", {0, 0}, {2, 2});
  std::vector<std::string> heard;
  zone.AddComponent<Recorder>().journal = &heard;  // the journal outlives the zone
  auto& ball = w.Ball({0, 4});
  w.Steps(1);
  ball.SetPosition({0, 0});
  // Removal takes effect at the end of the frame, so the zone still exists during the next step,
  // just when the ball has arrived inside it. The enter must be held back in that step as well,
  // not only once the zone is gone.
  w.e.Remove(zone);
  w.Steps(3);
  // Counts the one entry that matters, because the Recorder also writes its other hooks to the
  // journal.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "r.enter:Ball"), 0);
}

// Loads another scene at once from its trigger hook, which frees every object
// of the scene (both sides of the overlap included) before the hook returns.
class LoadsOnEnter : public Component {
 public:
  std::vector<std::string>* journal = nullptr;
  void OnTriggerEnter(GameObject&) override {
    // The entry is written before the load, since LoadSceneNow frees this component while its hook
    // is still running. After that call no member may be touched, not even the journal pointer.
    journal->push_back("load");
    engine().LoadSceneNow("Next");
  }
};

TEST(Triggers, AHookThatLoadsASceneAtOnceEndsTheDeliveryToTheOldScene) {
  World w;
  w.f.dir.Write("scenes/Next.json", R"({"objects": [{"name": "Fresh"}]})");
  std::vector<std::string> heard;  // outlives both scenes
  // Both directions are tried because the overlap is told to two sides. Whichever side loads, the
  // delivery must not go on with pointers to the other side or to further components on its own.
  for (bool zoneLoads : {true, false}) {
    heard.clear();
    ASSERT_TRUE(w.e.LoadSceneNow("Next"));  // an empty start each round
    auto& zone = w.Zone("Zone", {0, 0}, {2, 2});
    auto& ball = w.Ball({0, 0});
    // On the zone and its trigger's other side alike, with a listener behind it.
    GameObject& loader = zoneLoads ? zone : ball;
    GameObject& listener = zoneLoads ? ball : zone;
    // The loading component is added before the Recorder on the same object, so there is a later
    // listener on that object which must stay silent after the load.
    loader.AddComponent<LoadsOnEnter>().journal = &heard;
    loader.AddComponent<Recorder>().journal = &heard;
    listener.AddComponent<Recorder>().journal = &heard;
    w.Steps(2);
    // zone, ball, loader and listener refer to freed objects once the load has happened, so the
    // checks go by name through the engine.
    EXPECT_EQ(w.e.activeScene(), "Next");
    ASSERT_NE(w.e.Find("Fresh"), nullptr);
    EXPECT_EQ(w.e.Find("Zone"), nullptr);
    // Whatever heard of the overlap before the load, nothing of the old scene
    // hears of it after.
    const auto load = std::find(heard.begin(), heard.end(), "load");
    // Has to stop the test here: std::next of the end iterator below would be undefined.
    ASSERT_NE(load, heard.end());
    // The message reads the entry after the load only when the comparison fails, and then there is
    // one to read.
    EXPECT_EQ(std::next(load), heard.end()) << "heard after the load: " << *std::next(load);
  }
}

TEST(OverlapCircle, TestsTheLayerMaskAndTheShapes) {
  World w;
  auto& ground = w.Zone("Ground", {0, -1}, {10, 2}, false);  // top surface at y = 0
  ground.GetComponent<Collider>()->SetLayer(3);
  struct Case {
    Vec2 at;
    float radius;
    std::uint32_t mask;
    bool hit;
  };
  // The ground's surface is at y = 0 and a circle reaches down to its centre minus its radius. 0.1
  // - 0.2 = -0.1 touches and 0.3 - 0.2 = 0.1 is clear, while 0.205 - 0.2 = 0.005 touches only
  // because of the skin. The ground ends at x = 5, so the circle at x = 6 is 0.8 short of it. Bit
  // 3 of the mask stands for layer 3.
  const Case cases[] = {
      {{0, 0.1f}, 0.2f, 1u << 3, true},          // feet just above the surface
      {{0, 0.1f}, 0.2f, 1u << 4, false},         // another layer
      {{0, 0.1f}, 0.2f, (1u << 4) | (1u << 3), true},
      {{0, 0.3f}, 0.2f, 1u << 3, false},         // clear of the ground
      {{0, 0.205f}, 0.2f, 1u << 3, true},        // within Box2D's 0.01 polygon skin
      {{6, 0.1f}, 0.2f, 1u << 3, false},         // past its end
  };
  for (const Case& c : cases)
    EXPECT_EQ(w.e.physics().OverlapCircle(c.at, c.radius, LayerMask{c.mask}) != nullptr, c.hit)
        << c.at.x << "," << c.at.y << " mask " << c.mask;
}

}  // namespace
}  // namespace kick::test
