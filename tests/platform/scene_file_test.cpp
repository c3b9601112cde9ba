// Scene files: a good scene loads every kind of value; a bad one fails whole,
// with one message naming the file, the object and the field.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sound.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

// Runs scene JSON through the engine's loader and checks either the objects it builds or the last
// line it logs on failure. Fielded is the probe: the loader reaches its data through VisitFields,
// and buttons and sliders in the scene call its handlers, which record what they were given. The
// Scenes fixture registers that class and supplies the assets before each test, because scenes
// refer to both by name. One good scene is checked value by value, a table of broken ones is
// checked by message, and the last tests cover what survives a failed load and which scene names
// are refused.
class Fielded : public Component {
  KICK_COMPONENT(Fielded);

 public:
  std::int32_t n = 0;
  float speed = 0;
  bool flag = false;
  std::string word;
  Ref<GameObject> target;
  Ref<Text> label;
  Ref<SoundSource> whistle;
  Sprite pic;
  std::vector<Sprite> pics;
  ObjectTemplate effect;
  LayerMask ground;
  // Starts at -1, which no binding in these scenes passes, so a handler that never ran is told
  // apart from Move's 1 and Stop's 0.
  int lastArg = -1;
  bool lastBool = false;
  float lastValue = -1;
  // The strings are the keys a scene writes under "fields", and they come back in error paths such
  // as components[0].fields.speed. The three last... members are not visited, so only handlers
  // change them.
  void VisitFields(FieldVisitor& v) override {
    v.Field("n", n);
    v.Field("speed", speed);
    v.Field("flag", flag);
    v.Field("word", word);
    v.Field("target", target);
    v.Field("label", label);
    v.Field("whistle", whistle);
    v.Field("pic", pic);
    v.Field("pics", pics);
    v.Field("effect", effect);
    v.Field("ground", ground);
  }
  void Move(int d) { lastArg = d; }
  void Toggle(bool b) { lastBool = b; }
  void Volume(float v) { lastValue = v; }
  // Takes no argument, matching the binding without "arg" in the good scene.
  void Stop() { lastArg = 0; }
};

struct Scenes : ::testing::Test {
  SceneFixture f;
  // Registration has to come before any load, since a scene names the class and its handlers as
  // strings. The assets cover each path the good scene uses; sprites/none.svg is left out on
  // purpose, because the failure tests need it missing.
  void SetUp() override {
    f.engine->registry()
        .Register<Fielded>()
        .Handler("Move", &Fielded::Move)
        .Handler("Toggle", &Fielded::Toggle)
        .Handler("Volume", &Fielded::Volume)
        .Handler("Stop", &Fielded::Stop);
    f.Asset("sprites/a.svg");
    f.Asset("sprites/b.svg");
    f.Asset("sounds/w.wav");
  }
  // Writes the text as scene "Bad", expects the load to be refused and returns the newest log
  // line, or an empty string when nothing was logged. A load that wrongly succeeds is recorded as
  // a failure, but the caller carries on.
  std::string Fails(const std::string& json) {
    f.dir.Write("scenes/Bad.json", json);
    EXPECT_FALSE(f.engine->LoadSceneNow("Bad"));
    return f.engine->log().lines().empty() ? "" : f.engine->log().lines().back();
  }
};

// References are plain object names and may point forward: Controller names Ball, which is listed
// after it and is inactive. The same kind of string is resolved by the type of the field, so "Hud"
// becomes its Text, "Whistle" its SoundSource and "Spark" a template.
constexpr const char* kGood = R"({
  "gravity": [0, -20],
  "objects": [
    {"name": "Hud", "ui": {"anchor": [0.5, 1], "size": [400, 100]}, "text": {"text": "90", "size": 64, "align": "center"}},
    {"name": "Whistle", "sound": {"clip": "sounds/w.wav", "volume": 0.5}},
    {"name": "Controller", "position": [1, 2],
     "components": [{"class": "Fielded", "fields": {
        "n": 3, "speed": 2.5, "flag": true, "word": "hi", "target": "Ball", "label": "Hud", "whistle": "Whistle",
        "pic": "sprites/a.svg", "pics": ["sprites/a.svg", "sprites/b.svg"], "effect": "Spark", "ground": [3, 5]}}],
     "children": [
       {"name": "Run", "ui": {"size": [100, 100]}, "image": {"sprite": "sprites/a.svg"},
        "button": {"onPress": [{"object": "Controller", "component": "Fielded", "method": "Move", "arg": 1}],
                   "onRelease": [{"object": "Controller", "component": "Fielded", "method": "Stop"}],
                   "keys": ["Right", "D"]}},
       {"name": "Vol", "ui": {"size": [300, 40]},
        "slider": {"min": 0, "max": 1, "value": 0.25,
                   "onValueChanged": [{"object": "Controller", "component": "Fielded", "method": "Volume"}]}}
     ]},
    {"name": "Ball", "tag": "Ball", "active": false, "position": [0, 2.35],
     "body": {"type": "dynamic", "mass": 0.4, "bullet": true},
     "colliders": [{"shape": "circle", "radius": 0.35, "bounciness": 0.6}],
     "sprite": {"image": "sprites/b.svg", "size": [0.7, 0.7], "order": 5}}
  ],
  "templates": [{"name": "Spark", "sprite": {"image": "sprites/a.svg"}, "components": [{"class": "Fielded", "fields": {"target": "Ball"}}]}]
})";

TEST_F(Scenes, AGoodSceneLoadsEveryKindOfValue) {
  f.Load("Good", kGood);
  Engine& e = *f.engine;
  EXPECT_EQ(e.activeScene(), "Good");
  EXPECT_FLOAT_EQ(e.physics().gravity().y, -20);
  GameObject* c = e.Find("Controller");
  ASSERT_NE(c, nullptr);
  auto* fd = c->GetComponent<Fielded>();
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(fd->n, 3);
  EXPECT_FLOAT_EQ(fd->speed, 2.5f);
  EXPECT_TRUE(fd->flag);
  EXPECT_EQ(fd->word, "hi");
  // Holds only if references are resolved with later and inactive objects included.
  EXPECT_EQ(fd->target.get(), e.Find("Ball"));
  EXPECT_EQ(fd->label->text(), "90");
  EXPECT_FLOAT_EQ(fd->whistle->volume, 0.5f);
  EXPECT_EQ(fd->pics.size(), 2u);
  // The list [3, 5] names single layers, not a range, so layer 4 has to stay out.
  EXPECT_TRUE(fd->ground.Has(3) && fd->ground.Has(5) && !fd->ground.Has(4));
  EXPECT_EQ(e.Find("Run")->parent(), c);
  // Positions in data are relative to the parent; none means the parent's origin.
  EXPECT_EQ(e.Find("Run")->position(), Vec3(1, 2, 0));
  EXPECT_FALSE(e.Find("Ball")->activeSelf());
  EXPECT_FLOAT_EQ(e.Find("Ball")->body()->mass(), 0.4f);

  auto* run = e.Find("Run")->GetComponent<Button>();
  // Press runs the onPress binding with its fixed arg 1; the release then runs Stop, which turns
  // the 1 into 0, so each event is seen separately.
  run->Press();
  EXPECT_EQ(fd->lastArg, 1);
  run->Release(true);
  EXPECT_EQ(fd->lastArg, 0);
  auto* vol = e.Find("Vol")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(vol->value(), 0.25f);
  // This binding has no "arg", so the handler receives the slider's new value, 0.75.
  vol->SetValue(0.75f);
  EXPECT_FLOAT_EQ(fd->lastValue, 0.75f);

  GameObject* copy = e.Instantiate(fd->effect, {0, 2, 0});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->position(), Vec3(0, 2, 0));
  // The template's own reference leads to the Ball in the running scene.
  EXPECT_EQ(copy->GetComponent<Fielded>()->target.get(), e.Find("Ball"));
}

TEST_F(Scenes, ABadSceneNamesFileObjectAndField) {
  struct Case {
    const char* what;
    std::string json;
    // Pieces that must each appear somewhere in the single message; their order is not checked.
    std::vector<std::string> mentions;
  };
  const std::string ok = R"({"name": "Ok"})";
  const Case cases[] = {
      {"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", {"scenes/Bad.json", "malformed JSON", "line 2"}},
      {"unknown class", R"({"objects": [{"name": "A", "components": [{"class": "Nope"}]}]})",
       {"scenes/Bad.json", "object \"A\"", "components[0].class", "unknown class \"Nope\""}},
      {"unknown field", R"({"objects": [{"name": "A", "components": [{"class": "Fielded", "fields": {"nn": 1}}]}]})",
       {"object \"A\"", "components[0].fields.nn", "no such field"}},
      {"wrong type", R"({"objects": [{"name": "A", "components": [{"class": "Fielded", "fields": {"speed": "fast"}}]}]})",
       {"object \"A\"", "components[0].fields.speed", "expected a number"}},
      {"integer out of range", R"({"objects": [{"name": "A", "components": [{"class": "Fielded", "fields": {"n": 3000000000}}]}]})",
       {"fields.n", "32-bit"}},
      {"missing object", R"({"objects": [{"name": "A", "components": [{"class": "Fielded", "fields": {"target": "Ghost"}}]}]})",
       {"fields.target", "no object named \"Ghost\""}},
      {"reference without the part", R"({"objects": [{"name": "A", "components": [{"class": "Fielded", "fields": {"label": "A"}}]}]})",
       {"fields.label", "has no Text"}},
      {"missing asset", R"({"objects": [{"name": "A", "sprite": {"image": "sprites/none.svg"}}]})",
       {"object \"A\"", "sprite.image", "missing asset \"sprites/none.svg\""}},
      {"asset outside the folder", R"({"objects": [{"name": "A", "sprite": {"image": "../secret.svg"}}]})",
       {"sprite.image", "leaves the asset folder"}},
      {"unknown handler", R"({"objects": [{"name": "A", "components": [{"class": "Fielded"}], "ui": {}, "button": {"onClick": [{"object": "A", "component": "Fielded", "method": "Fly"}]}}]})",
       {"object \"A\"", "button.onClick[0].method", "no handler \"Fly\""}},
      {"handler argument of the wrong kind", R"({"objects": [{"name": "A", "components": [{"class": "Fielded"}], "ui": {}, "button": {"onClick": [{"object": "A", "component": "Fielded", "method": "Move", "arg": true}]}}]})",
       {"button.onClick[0].arg", "expected an integer"}},
      {"missing template", R"({"objects": [{"name": "A", "components": [{"class": "Fielded", "fields": {"effect": "Boom"}}]}]})",
       {"fields.effect", "no template named \"Boom\""}},
      {"duplicate name", "{\"objects\": [" + ok + ", " + ok + "]}", {"object \"Ok\"", "two objects share this name"}},
      {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", {"object \"A\"", "field \"colour\"", "unknown field"}},
      {"bad value deep in a child", R"({"objects": [{"name": "A", "children": [{"name": "B", "body": {"type": "floaty"}}]}]})",
       {"object \"B\"", "body.type", "floaty"}},
  };
  // All cases share one engine that never loaded a good scene, so the object list must still be
  // empty after each of them.
  for (const Case& c : cases) {
    const std::string msg = Fails(c.json);
    for (const std::string& m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << c.what << ": " << msg;
    EXPECT_TRUE(f.engine->objects().empty()) << c.what << ": nothing of a bad scene may load";
  }
}

TEST_F(Scenes, AFailedLoadKeepsTheSceneThatWasThere) {
  f.Load("Good", kGood);
  const std::size_t count = f.engine->objects().size();
  // The returned message is not needed here; the helper still checks that the load was refused.
  Fails(R"({"objects": [{"name": "A", "sprite": {"image": "sprites/none.svg"}}]})");
  EXPECT_EQ(f.engine->activeScene(), "Good");
  EXPECT_EQ(f.engine->objects().size(), count);
}

TEST_F(Scenes, SceneNamesCannotLeaveTheScenesFolder) {
  // Covers a parent path, a subfolder with either slash, an empty name and a leading dot.
  for (const char* name : {"../x", "a/b", "", ".hidden", "a\\b"}) {
    EXPECT_FALSE(f.engine->LoadSceneNow(name)) << name;
  }
  // A well-formed name without a file behind it must fail too, with its own message. The log is
  // read straight after, while that message is still the last line.
  EXPECT_FALSE(f.engine->LoadSceneNow("Missing"));
  EXPECT_NE(f.engine->log().lines().back().find("no such scene file"), std::string::npos);
}

}  // namespace
}  // namespace kick::test
