// Scenes that compose: copies of templates with overrides, shared template files,
// named layers; and files that must fail their load instead of the game.
#include <gtest/gtest.h>

#include "platform/field_dump.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

// Stands in for game code that scene data can name: a handler, a reference to another object's
// component and a template to spawn. The click count makes a handler call visible to the tests.
class Clicker : public Component {
  KICK_COMPONENT(Clicker);

 public:
  int clicks = 0;
  // Scene data gives the name of an object, such as "PlayLabel", and the reference leads to the
  // Text on that object. A null in the data leaves it empty.
  Ref<Text> label;
  ObjectTemplate spark;
  void Click() { ++clicks; }
  // The strings passed to v.Field are the keys scenes use under "fields", so renaming one breaks
  // the JSON below even where the member keeps its name.
  void VisitFields(FieldVisitor& v) override {
    v.Field("label", label);
    v.Field("spark", spark);
  }
};

// A subclass that forgot its own KICK_COMPONENT would go into data under its
// parent's name; the registry refuses it at compile time.
class LoudClicker : public Clicker {};
static_assert(NamedComponent<Clicker>);
static_assert(!NamedComponent<LoudClicker>);

// Uses a bare SceneFixture rather than Compose, whose SetUp already registers Clicker: the first
// registration here has to succeed for the second to be the duplicate.
TEST(Registry, EveryEngineComponentIsRegisteredUnderItsClassNameAndANameOnlyOnce) {
  SceneFixture f;
  for (const char* name : {"Body", "Collider", "SpriteRenderer", "Image", "Text", "Button", "Slider", "SoundSource"}) {
    EXPECT_NE(f.engine->registry().Find(name), nullptr) << name;
  }
  EXPECT_TRUE(f.engine->registry().Find("Text")->uiElement);
  EXPECT_FALSE(f.engine->registry().Find("SpriteRenderer")->uiElement);
  f.engine->registry().Register<Clicker>();
  EXPECT_THROW(f.engine->registry().Register<Clicker>(), std::logic_error);
  // A name the engine took counts like one from the game: Text was already registered when the
  // fixture's engine was ready.
  EXPECT_THROW(f.engine->registry().Register<Text>(), std::logic_error);
}

struct Compose : ::testing::Test {
  SceneFixture f;
  void SetUp() override {
    // SetUp runs before the test body, so scenes can refer to both by string: "class": "Clicker"
    // and "method": "Click".
    f.engine->registry().Register<Clicker>().Handler("Click", &Clicker::Click);
    // Scenes below name these paths, and a load checks the files its fields point to, so they have
    // to exist first.
    f.Asset("sprites/button.svg");
    f.Asset("sounds/w.wav");
  }
  // Writes the JSON as scene Bad, expects its load to fail with no objects left, and hands back
  // the newest log line. An empty log gives an empty string, in which no expected text can be
  // found, so the caller still notices.
  std::string Fails(const std::string& json) {
    f.dir.Write("scenes/Bad.json", json);
    EXPECT_FALSE(f.engine->LoadSceneNow("Bad"));
    EXPECT_TRUE(f.engine->objects().empty()) << "nothing of a bad scene may load";
    return f.engine->log().lines().empty() ? "" : f.engine->log().lines().back();
  }
};

// A button with its label, as a shared file would hold it: "${name}" becomes the
// copy's name, so two copies get children and references of their own.
constexpr const char* kSharedButtons = R"({
  "layers": {"Ground": 8},
  "templates": [
    {"name": "TextButton", "ui": {"size": [400, 120]}, "image": {"sprite": "sprites/button.svg"},
     "button": {"onClick": [{"object": "Controller", "component": "Clicker", "method": "Click"}]},
     "children": [{"name": "${name}Label", "ui": {"stretch": true}, "text": {"text": "?", "size": 40}}]},
    {"name": "Cue", "sound": {"clip": "sounds/w.wav", "volume": 0.5}}
  ]
})";

TEST_F(Compose, CopiesTakeTheirTemplateWithOverridesAndNamesOfTheirOwn) {
  f.dir.Write("templates/buttons.json", kSharedButtons);
  // TextButton, Cue and the layer Ground come from the included file, Spark and the layer Ball
  // from the scene itself. Controller is listed first yet refers to PlayLabel, which arises from
  // the Play copy after it, so references may point forward in the list.
  f.Load("Menu", R"({
    "include": ["templates/buttons.json"],
    "layers": {"Ball": 3},
    "objects": [
      {"name": "Controller", "components": [{"class": "Clicker", "fields": {"label": "PlayLabel", "spark": "Spark"}}]},
      {"copy": "TextButton", "name": "Play", "tag": "Main", "ui": {"offset": [0, 200]},
       "button": {"keys": ["Return"]},
       "children": [{"name": "PlayLabel", "text": {"text": "Play"}}]},
      {"copy": "TextButton", "name": "Quit", "active": false},
      {"copy": "Cue", "name": "Whistle", "sound": {"loop": true}},
      {"name": "Ground", "colliders": [{"layer": "Ground", "collidesWith": ["Ball", 5]}]}
    ],
    "templates": [{"name": "Spark", "colliders": [{"shape": "circle", "radius": 0.1, "layer": "Ball"}]}]
  })");
  Engine& e = *f.engine;
  GameObject* play = e.Find("Play");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->tag(), "Main");
  // Overrides merge into the template: the offset changes, the size stays.
  EXPECT_EQ(play->ui()->offset, Vec2(0, 200));
  EXPECT_EQ(play->ui()->size, Vec2(400, 120));
  auto* button = play->GetComponent<Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->keys, std::vector<std::string>{"Return"});
  // Play overrides only "keys" inside "button"; the one handler comes from the template. Merging
  // therefore reaches into nested objects and keeps what the copy leaves out.
  ASSERT_EQ(button->onClick.size(), 1u);
  // Press followed by Release(true) makes one click, which reaches Controller through the names in
  // the template's onClick.
  button->Press();
  button->Release(true);
  EXPECT_EQ(e.Find("Controller")->GetComponent<Clicker>()->clicks, 1);

  // Each copy has its own label; the override reached the right one.
  ASSERT_NE(e.Find("PlayLabel"), nullptr);
  // Quit lists no children, so its label comes purely from the template: "${name}Label" with the
  // name Quit gives QuitLabel.
  ASSERT_NE(e.Find("QuitLabel"), nullptr);
  EXPECT_EQ(e.Find("PlayLabel")->parent(), play);
  // The child override is matched by the expanded name, PlayLabel. It replaces the text "?" with
  // "Play", while the size of 40 stays from the template.
  EXPECT_EQ(e.Find("PlayLabel")->GetComponent<Text>()->text(), "Play");
  EXPECT_FLOAT_EQ(e.Find("PlayLabel")->GetComponent<Text>()->fontSize, 40);
  EXPECT_EQ(e.Find("QuitLabel")->GetComponent<Text>()->text(), "?");
  // Find has to return inactive objects too, or Quit could not be inspected here.
  EXPECT_FALSE(e.Find("Quit")->activeSelf());
  // The field was given an object's name but resolves to the Text component on that object, hence
  // the comparison of component pointers.
  EXPECT_EQ(e.Find("Controller")->GetComponent<Clicker>()->label.get(), e.Find("PlayLabel")->GetComponent<Text>());

  auto* cue = e.Find("Whistle")->GetComponent<SoundSource>();
  // The volume comes from the template Cue, the loop flag from the copy.
  EXPECT_FLOAT_EQ(cue->volume, 0.5f);
  EXPECT_TRUE(cue->loop);

  // Layers by name, from the scene and from the shared file alike.
  auto* ground = e.Find("Ground")->GetComponent<Collider>();
  EXPECT_EQ(ground->layer(), 8);
  // Names and plain numbers may be mixed in one list: Ball sets bit 3 and the number 5 sets bit 5,
  // so the mask is 8 + 32 = 40.
  EXPECT_EQ(ground->collidesWith().bits, (1u << 3) | (1u << 5));
  // Spark is only a template until Instantiate makes an object of it, so its layer name must
  // resolve on this path as well.
  GameObject* spark = e.Instantiate(e.Find("Controller")->GetComponent<Clicker>()->spark, {1, 1, 0});
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->GetComponent<Collider>()->layer(), 3);
}

// The placeholder must survive the step from Inner to Outer and be filled in by the object's final
// name: Thing gets ThingChild, not InnerChild. The second object gives no name, so it becomes
// Outer and its child OuterChild.
TEST_F(Compose, ATemplateCopiedFromATemplateNamesItsChildrenAfterTheFinalCopy) {
  f.Load("Scene", R"({
    "objects": [{"copy": "Outer", "name": "Thing"}, {"copy": "Outer"}],
    "templates": [{"name": "Inner", "children": [{"name": "${name}Child"}]},
                  {"name": "Outer", "copy": "Inner", "tag": "Outer"}]
  })");
  ASSERT_NE(f.engine->Find("ThingChild"), nullptr);
  EXPECT_EQ(f.engine->Find("ThingChild")->parent(), f.engine->Find("Thing"));
  EXPECT_EQ(f.engine->Find("Thing")->tag(), "Outer");
  EXPECT_NE(f.engine->Find("OuterChild"), nullptr) << "a copy without a name of its own takes the template's";
}

TEST_F(Compose, AComponentOverrideMergesIntoTheComponentOfTheSameClass) {
  f.Load("Scene", R"({
    "objects": [
      {"name": "Label", "ui": {}, "text": {"text": "x"}},
      {"copy": "Holder", "name": "A"},
      {"copy": "Holder", "name": "B", "components": [{"class": "Clicker", "enabled": false, "fields": {"label": null}}]}
    ],
    "templates": [{"name": "Holder", "components": [{"class": "Clicker", "fields": {"label": "Label"}}]}]
  })");
  auto* a = f.engine->Find("A")->GetComponent<Clicker>();
  auto* b = f.engine->Find("B")->GetComponent<Clicker>();
  // Components are matched by class: B's entry changes the Clicker that Holder brings instead of
  // adding a second one, so the count stays at 1.
  EXPECT_EQ(f.engine->Find("B")->components().size(), 1u);
  EXPECT_TRUE(a->label);
  // An explicit null clears the reference the template set. Leaving the key out, as A does, keeps
  // it.
  EXPECT_FALSE(b->label);
  EXPECT_TRUE(a->enabled());
  EXPECT_FALSE(b->enabled());
}

TEST_F(Compose, TheDumpWritesFieldsInTheFormTheyAreRead) {
  f.Load("Scene", R"({
    "layers": {"Ball": 3},
    "objects": [{"name": "Ball", "body": {"mass": 0.4},
                 "colliders": [{"shape": "circle", "radius": 0.35, "layer": "Ball", "collidesWith": [0, 3]}]}]
  })");
  auto* col = f.engine->Find("Ball")->GetComponent<Collider>();
  const auto j = FieldsToJson(*col);
  EXPECT_EQ(j["shape"], "circle");
  EXPECT_FLOAT_EQ(j["radius"].get<float>(), 0.35f);
  // Layers are dumped as numbers even where the scene used a name, so "Ball" comes out as 3. The
  // mask becomes the list of its set bits, 0 and 3, rather than the raw value 9.
  EXPECT_EQ(j["layer"], 3);
  EXPECT_EQ(j["collidesWith"], nlohmann::json::array({0, 3}));
  EXPECT_FLOAT_EQ(FieldsToJson(*f.engine->Find("Ball")->body())["mass"].get<float>(), 0.4f);
}

TEST_F(Compose, BadFilesFailTheirLoadWithOneMessage) {
  struct Case {
    const char* what;
    std::string json;
    // All of these must occur in the single log line that Fails returns, in whatever order.
    std::vector<std::string> mentions;
  };
  // Balanced brackets keep this valid JSON, so the load has to stop at the depth of 200,000 rather
  // than at a syntax error.
  std::string deep(200000, '[');
  deep += std::string(200000, ']');
  // The case that includes this file looks for its path together with "extra": the message must
  // point at the included file, where the mistake is.
  f.dir.Write("templates/broken.json", R"({"templates": [{"name": "X", "colour": 1}], "extra": 1})");
  // The name ends in .svg but the content starts with RIFF, so the check has to look into the file
  // and not at its extension.
  f.dir.Write("sprites/not-a-picture.svg", "RIFF....WAVE");
  // Including itself must neither loop nor be the reported error: the case that uses this file
  // expects a complaint about "colour" on object S, whose template comes from here.
  f.dir.Write("templates/self.json", R"({"include": ["templates/self.json"], "templates": [{"name": "S"}]})");
  // Similar inputs can fail at different stages. A gravity of -1e999 does not fit a double at all,
  // whereas -1e30 does and must be caught by the field's own range check. Where a field is at
  // fault, the expected text mostly gives its path, such as colliders[0].size, so that an author
  // can find the spot in a large scene.
  const Case cases[] = {
      {"a number beyond a double", R"({"gravity": [0, -1e999], "objects": []})", {"scenes/Bad.json", "out of range"}},
      {"a gravity beyond any world", R"({"gravity": [0, -1e30], "objects": []})", {"field \"gravity\"", "within"}},
      {"an integer beyond 64 bits", R"({"objects": [{"name": "A", "sprite": {"order": 18446744073709551615}}]})",
       {"sprite.order", "32-bit"}},
      {"deep nesting in a template", R"({"templates": [{"name": "T", "x": )" + deep + "}]}", {"nested deeper than"}},
      {"copy of an unknown template", R"({"objects": [{"copy": "Nope", "name": "A"}]})",
       {"object \"A\"", "copy", "no template named \"Nope\""}},
      {"a template that copies itself", R"({"objects": [{"copy": "Loop"}], "templates": [{"name": "Loop", "copy": "Loop"}]})",
       {"copies nest deeper"}},
      {"a template whose child copies it", R"({"objects": [{"copy": "Tree"}],
         "templates": [{"name": "Tree", "children": [{"copy": "Tree", "name": "${name}x"}]}]})",
       {"nest deeper than"}},
      {"two copies with one name", R"({"objects": [{"copy": "T"}, {"copy": "T"}], "templates": [{"name": "T"}]})",
       {"object \"T\"", "two objects share this name"}},
      {"an unknown layer", R"({"objects": [{"name": "A", "colliders": [{"layer": "Lava"}]}]})",
       {"colliders[0].layer", "no layer named \"Lava\""}},
      {"a layer out of range", R"({"layers": {"Sky": 16}, "objects": []})", {"layers.Sky", "0..15"}},
      {"a layer named twice", R"({"layers": {"A": 1, "B": 1}, "objects": []})", {"already named"}},
      {"an include outside the assets", R"({"include": ["../x.json"], "objects": []})", {"include[0]", "leaves the asset folder"}},
      {"a missing include", R"({"include": ["templates/none.json"], "objects": []})", {"missing template file"}},
      {"a broken include names its own file", R"({"include": ["templates/broken.json"], "objects": []})",
       {"templates/broken.json", "extra", "unknown field"}},
      {"an include of itself", R"({"include": ["templates/self.json"], "objects": [{"copy": "S", "colour": 2}]})",
       {"object \"S\"", "colour"}},
      {"an enum value that is not one", R"({"objects": [{"name": "A", "colliders": [{"shape": "star"}]}]})",
       {"colliders[0].shape", "box, circle, polygon or capsule", "star"}},
      {"a position beyond the world", R"({"objects": [{"name": "A", "position": [1e30, 0]}]})", {"object \"A\"", "position"}},
      {"a file that is not what its field needs", R"({"objects": [{"name": "A", "sprite": {"image": "sprites/not-a-picture.svg"}}]})",
       {"object \"A\"", "sprite.image", "is not an SVG file"}},
      {"a picture where a sound belongs", R"({"objects": [{"name": "A", "sound": {"clip": "sprites/button.svg"}}]})",
       {"sound.clip", "is not a sound"}},
      {"a sound without a clip", R"({"objects": [{"name": "A", "sound": {"volume": 1}}]})", {"sound.clip", "needs a \"clip\""}},
      // Shapes Box2D would abort on must fail the load, naming object and field.
      {"a box under Box2D's slop", R"({"objects": [{"name": "A", "colliders": [{"size": [0.002, 1]}]}]})",
       {"object \"A\"", "colliders[0].size"}},
      {"a thin capsule", R"({"objects": [{"name": "A", "colliders": [{"shape": "capsule", "size": [1, 0.002]}]}]})",
       {"object \"A\"", "colliders[0].size"}},
      {"a collinear polygon", R"({"objects": [{"name": "A", "colliders": [{"shape": "polygon", "points": [[0, 0], [1, 1], [2, 2]]}]}]})",
       {"object \"A\"", "colliders[0].points"}},
      {"a tiny polygon", R"({"objects": [{"name": "A", "colliders": [{"shape": "polygon", "points": [[0, 0], [0.001, 0], [0, 0.001]]}]}]})",
       {"object \"A\"", "colliders[0].points"}},
      {"a polygon without points", R"({"objects": [{"name": "A", "colliders": [{"shape": "polygon"}]}]})",
       {"object \"A\"", "colliders[0]", "needs \"points\""}},
      {"a huge circle", R"({"objects": [{"name": "A", "colliders": [{"shape": "circle", "radius": 1e38}]}]})",
       {"object \"A\"", "colliders[0].radius"}},
      {"a negative density", R"({"objects": [{"name": "A", "body": {}, "colliders": [{"density": -1}]}]})",
       {"colliders[0].density"}},
      {"a negative damping", R"({"objects": [{"name": "A", "body": {"linearDamping": -1}}]})", {"body.linearDamping"}},
      {"a UI element without a layout", R"({"objects": [{"name": "A", "text": {"text": "x"}}]})", {"\"ui\""}},
  };
  // The cases share one engine, so a failed load must also leave it able to attempt the next
  // scene.
  for (const Case& c : cases) {
    const std::string msg = Fails(c.json);
    // EXPECT lets the remaining cases run after a mismatch; c.what and the full message show which
    // one it was.
    for (const std::string& m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << c.what << ": " << msg;
  }
}

}  // namespace
}  // namespace kick::test
