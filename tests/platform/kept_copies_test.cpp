// Kept copies: a removed copy of a template made of reusable classes comes back
// as the next copy, with its template's values, new hooks, and references to
// the removed one still empty; anything else about a copy keeps it from coming back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

// Under AddressSanitizer routine frames go to the heap each time, and the
// sanitizer's own operator new must stay, so nothing is counted there.
#if defined(__SANITIZE_ADDRESS__)
#define KEPT_COPIES_COUNT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEPT_COPIES_COUNT 0
#endif
#endif
#ifndef KEPT_COPIES_COUNT
#define KEPT_COPIES_COUNT 1
#endif

namespace {
std::atomic<long> g_keptCopiesNews{0};
}  // namespace

#if KEPT_COPIES_COUNT
// Counts the process's allocations, for the test that a kept copy asks for none.
void* operator new(std::size_t n) {
  g_keptCopiesNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace kick::test {
namespace {

struct SparkLife {
  int created = 0;
  int firstFrames = 0;
};
SparkLife g_spark;

class Spark : public Component {
  KICK_COMPONENT(Spark);

 public:
  static constexpr bool kReusable = true;
  std::int32_t power = 1;
  std::string word = "a word too long for a short string";
  Ref<GameObject> target;
  void VisitFields(FieldVisitor& v) override {
    v.Field("power", power);
    v.Field("word", word);
    v.Field("target", target);
  }
  void OnCreate() override { ++g_spark.created; }
  void OnFirstFrame() override {
    ++g_spark.firstFrames;
    StartRoutine(Fade());
  }
  Routine Fade() {
    co_await Wait(0.5f);
    engine().Remove(gameObject());
  }
};

/// A class that keeps state of its own and says nothing about reuse.
class Plain : public Component {
  KICK_COMPONENT(Plain);
};

const char* const kScene = R"({"objects": [{"name": "Anchor"}], "templates": [
  {"name": "Spark", "tag": "Fx", "sprite": {"image": "sprites/a.svg", "size": [2, 1], "color": [10, 20, 30, 255]},
   "components": [{"class": "Spark", "fields": {"power": 7, "target": "Anchor"}}],
   "children": [{"name": "SparkGlow", "active": false, "sprite": {"image": "sprites/a.svg", "order": 3}}]},
  {"name": "PlainOne", "components": [{"class": "Plain"}]}
]})";

struct KeptCopies : ::testing::Test {
  SceneFixture f;
  void SetUp() override {
    g_spark = {};
    f.engine->registry().Register<Spark>();
    f.engine->registry().Register<Plain>();
    f.Asset("sprites/a.svg");
    f.Load("Fx", kScene);
  }
  Engine& e() { return *f.engine; }
  GameObject* Place(const char* name, Vec3 at = {1, 2, 0}) { return e().Instantiate(ObjectTemplate{name}, at); }
};

TEST_F(KeptCopies, ARemovedCopyComesBackAsTheTemplateMadeIt) {
  GameObject* first = Place("Spark");
  ASSERT_NE(first, nullptr);
  RunFrames(e(), 1);
  // Play changes everything a copy has.
  auto* spark = first->GetComponent<Spark>();
  auto* sprite = first->GetComponent<SpriteRenderer>();
  spark->power = 99;
  spark->word = "x";
  spark->target = nullptr;
  sprite->size = {9, 9};
  sprite->color = Color{1, 1, 1, 1};
  sprite->offset = {3, 3};
  sprite->SetEnabled(false);
  first->SetTag("Other");
  first->children().front()->SetActive(true);
  const Ref<GameObject> oldObject = first->ref();
  const Ref<Spark> oldSpark = spark->ref<Spark>();
  const Ref<GameObject> oldChild = first->children().front()->ref();

  RunSeconds(e(), 0.6);  // the routine removes it
  EXPECT_EQ(e().Find("Spark"), nullptr);
  EXPECT_EQ(e().readyCopies("Spark"), 1u);
  EXPECT_FALSE(oldObject);
  EXPECT_FALSE(oldSpark);

  GameObject* second = Place("Spark", {4, 0, 0});
  ASSERT_EQ(second, oldObject.weak().lock().get()) << "the kept copy is handed out again";
  EXPECT_EQ(e().readyCopies("Spark"), 0u);
  // What referred to the removed copy stays empty; new references work.
  EXPECT_FALSE(oldObject);
  EXPECT_FALSE(oldSpark);
  EXPECT_FALSE(oldChild);
  EXPECT_EQ(oldSpark.get(), nullptr);
  EXPECT_FALSE(second->ref() == oldObject);
  EXPECT_TRUE(second->ref());

  auto* again = second->GetComponent<Spark>();
  auto* againSprite = second->GetComponent<SpriteRenderer>();
  EXPECT_EQ(again->power, 7);
  EXPECT_EQ(again->word, "a word too long for a short string");
  EXPECT_EQ(again->target.get(), e().Find("Anchor"));
  EXPECT_EQ(againSprite->size, Vec2(2, 1));
  EXPECT_EQ(againSprite->color, (Color{10, 20, 30, 255}));
  EXPECT_EQ(againSprite->offset, Vec2(0, 0));
  EXPECT_TRUE(againSprite->enabled());
  EXPECT_EQ(second->tag(), "Fx");
  EXPECT_EQ(second->position(), Vec3(4, 0, 0));
  ASSERT_EQ(second->children().size(), 1u);
  EXPECT_FALSE(second->children().front()->activeSelf());
  EXPECT_EQ(e().Find("SparkGlow"), second->children().front());
  EXPECT_EQ(e().FindWithTag("Fx"), second);

  // Its hooks run again, as for a new copy, and it ends itself again.
  EXPECT_EQ(g_spark.created, 2);
  RunFrames(e(), 1);
  EXPECT_EQ(g_spark.firstFrames, 2);
  RunSeconds(e(), 0.6);
  EXPECT_EQ(e().Find("Spark"), nullptr);
  EXPECT_EQ(e().readyCopies("Spark"), 1u);
}

TEST_F(KeptCopies, OnlyACopyStillAsMadeOfReusableClassesIsKept) {
  struct Case {
    const char* what;
    const char* templateName;
    void (*change)(Engine&, GameObject&);
  };
  const Case cases[] = {
      {"a class that does not allow it", "PlainOne", [](Engine&, GameObject&) {}},
      {"a component added in play", "Spark", [](Engine&, GameObject& o) { o.AddComponent<Plain>(); }},
      {"a child taken away", "Spark", [](Engine&, GameObject& o) { o.children().front()->SetParent(nullptr); }},
      {"a child removed before it", "Spark",
       [](Engine& e, GameObject& o) {
         e.Remove(*o.children().front());
         RunFrames(e, 1);
       }},
      {"an object added under it", "Spark", [](Engine& e, GameObject& o) { e.CreateObject("Extra", &o); }},
      {"kept through scene loads", "Spark", [](Engine&, GameObject& o) { o.engine().DontDestroyOnLoad(o); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* copy = Place(c.templateName);
    ASSERT_NE(copy, nullptr);
    c.change(e(), *copy);
    e().Remove(*copy);
    RunFrames(e(), 1);
    // Not kept, so nothing waits for the next case either.
    EXPECT_EQ(e().readyCopies(c.templateName), 0u);
    EXPECT_EQ(e().Find(c.templateName), nullptr);
  }
}

TEST_F(KeptCopies, ACopyKeptReadyAsksForNoMemoryAndAnotherSceneHasNone) {
  ASSERT_TRUE(e().KeepReady(ObjectTemplate{"Spark"}));
  EXPECT_FALSE(e().KeepReady(ObjectTemplate{"PlainOne"}));
  EXPECT_FALSE(e().KeepReady(ObjectTemplate{"Nothing"}));
  EXPECT_EQ(e().readyCopies("Spark"), 1u);
  EXPECT_EQ(e().Find("Spark"), nullptr) << "a copy kept ready is not in the scene";
  EXPECT_EQ(g_spark.created, 0);
  RunFrames(e(), 2);

  const bool counts = KEPT_COPIES_COUNT;
  for (int round = 0; round < 3; ++round) {
    const long before = g_keptCopiesNews.load();
    GameObject* copy = Place("Spark");
    ASSERT_NE(copy, nullptr);
    RunSeconds(e(), 0.7);  // its first frame, its routine, its removal
    if (counts) {
      EXPECT_EQ(g_keptCopiesNews.load() - before, 0) << "round " << round;
    }
    EXPECT_EQ(e().readyCopies("Spark"), 1u);
  }
  EXPECT_EQ(g_spark.created, 3);

  // A template of the same name in the next scene is that scene's own.
  f.Load("Next", R"({"templates": [{"name": "Spark", "sprite": {"image": "sprites/a.svg", "size": [5, 5]}}]})");
  EXPECT_EQ(e().readyCopies("Spark"), 0u);
  GameObject* fresh = Place("Spark");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetComponent<Spark>(), nullptr);
  EXPECT_EQ(fresh->GetComponent<SpriteRenderer>()->size, Vec2(5, 5));
}

}  // namespace
}  // namespace kick::test
