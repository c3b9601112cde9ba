#pragma once
// A small scene carrying a catalogue of the test's own (every sprite a distinct
// dummy file, so each answer tells which array and element it came from) and
// every screen that shows a selection: both selection screens, the characters'
// skins and the result screen, each target authored with one known sprite.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/register.h"
#include "appearance/selection.h"
#include "appearance/skin_selection.h"
#include "appearance/team_selection.h"
#include "appearance/ui_team.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick::test {

using Json = nlohmann::json;

// The catalogue's layout, by the names scene data gives its arrays.
inline const std::array<std::string, 6> kTeamWords = {"japan", "serbia", "southafrica", "spain", "ukraine", "usa"};
inline const std::array<std::string, 2> kGenderWords = {"Male", "Female"};
inline const std::array<std::string, 3> kColourWords = {"White", "Half", "Black"};

inline std::string SkinField(int t, int g, int c) { return kTeamWords[t - 1] + kGenderWords[g - 1] + kColourWords[c - 1]; }

/// Element k (1-based) of a catalogue array; `set` tells two catalogues apart.
inline std::string Pic(const std::string& array, int k, const std::string& set = "a") {
  return "cat/" + set + "/" + array + "_" + std::to_string(k) + ".svg";
}
inline std::string Flag(int t, const std::string& set = "a") { return Pic("flag", t, set); }
inline std::string Plate(int n, const std::string& set = "a") { return Pic("plate", n, set); }
inline std::string Icon(int g, const std::string& set = "a") { return Pic("gender", g, set); }
inline std::string Skin(int t, int g, int c, int k, const std::string& set = "a") { return Pic(SkinField(t, g, c), k, set); }
/// What every display target shows before anything is looked up.
inline const std::string kAuthored = "cat/authored.svg";

inline Json PicList(const std::string& array, int n, const std::string& set) {
  Json a = Json::array();
  for (int k = 1; k <= n; ++k) a.push_back(Pic(array, k, set));
  return a;
}

/// An object carrying a full catalogue: 6 flags, 6 plates, 2 icons, 36 arrays of 3.
inline Json CatalogueObject(const std::string& name, const std::string& set = "a") {
  Json fields = {{"nationalTeamFlag", PicList("flag", 6, set)},
                 {"nationalTeamNames", PicList("plate", 6, set)},
                 {"gender", PicList("gender", 2, set)}};
  for (int t = 1; t <= 6; ++t)
    for (int g = 1; g <= 2; ++g)
      for (int c = 1; c <= 3; ++c) fields[SkinField(t, g, c)] = PicList(SkinField(t, g, c), 3, set);
  return {{"name", name}, {"components", {{{"class", "UITeam"}, {"fields", fields}}}}};
}

inline Json ImageObject(const std::string& name) {
  return {{"name", name}, {"ui", {{"size", {10, 10}}}}, {"image", {{"sprite", kAuthored}}}};
}
inline Json SpriteObject(const std::string& name) { return {{"name", name}, {"sprite", {{"image", kAuthored}}}}; }
inline Json Marker(const std::string& name, bool on) { return {{"name", name}, {"active", on}}; }

/// Markers as authored: deliberately not one chosen colour a side, so a colour
/// button has to set all three.
inline const std::array<std::pair<const char*, bool>, 6> kAuthoredMarkers = {{
    {"MWhitePlayer", true}, {"MHalfPlayer", false}, {"MBlackPlayer", true},
    {"MWhiteAI", false}, {"MHalfAI", true}, {"MBlackAI", false},
}};

/// Every screen of the selection on one scene, with one catalogue.
inline Json ScreensObjects() {
  Json o = Json::array();
  for (const char* n : {"TGenderPlayer", "TFlagPlayer", "TNamePlayer", "TGenderAI", "TFlagAI", "TNameAI",
                        "SWhitePlayer", "SHalfPlayer", "SBlackPlayer", "SWhiteAI", "SHalfAI", "SBlackAI",
                        "EFlagLeft", "EFlagRight", "ESkinLeft", "ESkinRight"})
    o.push_back(ImageObject(n));
  for (const char* n : {"CharLeft", "CharRight", "ENameLeft", "ENameRight"}) o.push_back(SpriteObject(n));
  for (const auto& [n, on] : kAuthoredMarkers) o.push_back(Marker(n, on));
  o.push_back({{"name", "EResult"}, {"ui", {{"size", {10, 10}}}}, {"text", {{"text", "authored"}}}});
  o.push_back({{"name", "EGoals"}, {"ui", {{"size", {10, 10}}}}, {"text", {{"text", "authored"}}}});
  o.push_back({{"name", "Screens"},
               {"components",
                {{{"class", "TeamSelection"},
                  {"fields",
                   {{"genderPlayer", "TGenderPlayer"}, {"teamFlagPlayer", "TFlagPlayer"}, {"teamNamePlayer", "TNamePlayer"},
                    {"genderAI", "TGenderAI"}, {"teamFlagAI", "TFlagAI"}, {"teamNameAI", "TNameAI"}}}},
                 {{"class", "SkinSelection"},
                  {"fields",
                   {{"skinWhitePlayer", "SWhitePlayer"}, {"skinHalfPlayer", "SHalfPlayer"}, {"skinBlackPlayer", "SBlackPlayer"},
                    {"skinWhiteAI", "SWhiteAI"}, {"skinHalfAI", "SHalfAI"}, {"skinBlackAI", "SBlackAI"},
                    {"whitePlayer", "MWhitePlayer"}, {"halfPlayer", "MHalfPlayer"}, {"blackPlayer", "MBlackPlayer"},
                    {"whiteAI", "MWhiteAI"}, {"halfAI", "MHalfAI"}, {"blackAI", "MBlackAI"}}}},
                 {{"class", "CharSkins"}, {"fields", {{"skinLeft", "CharLeft"}, {"skinRight", "CharRight"}}}},
                 {{"class", "EndGame"},
                  {"fields",
                   {{"flagLeft", "EFlagLeft"}, {"flagRight", "EFlagRight"}, {"skinLeft", "ESkinLeft"},
                    {"skinRight", "ESkinRight"}, {"nameLeft", "ENameLeft"}, {"nameRight", "ENameRight"},
                    {"result", "EResult"}, {"goals", "EGoals"}}}}}}});
  return o;
}

inline Json ScreensScene(const std::string& set = "a") {
  Json o = ScreensObjects();
  o.push_back(CatalogueObject("Catalogue", set));
  return {{"objects", o}};
}

/// One side's five keys; an absent value leaves its key out of the store.
struct Record {
  std::optional<std::int32_t> team = {}, name = {}, gender = {}, color = {}, type = {};
};

/// An engine over a scratch asset folder with every game class, optionally over a
/// real preference file, that can be stopped and started again on the same files.
struct Looks {
  ScratchDir dir;
  std::filesystem::path prefsFile;
  std::unique_ptr<Engine> e;

  explicit Looks(std::filesystem::path prefs = {}) : prefsFile(std::move(prefs)) {
    Write("scenes/Screens.json", ScreensScene());
    Start();
  }
  void Start() {
    EngineConfig c = QuietConfig(dir.path());
    c.prefsFile = prefsFile;
    e = std::make_unique<Engine>(c);
    RegisterGameComponents(e->registry());
  }
  void Stop() { e.reset(); }

  /// Writes a file; for a scene, also a dummy file for every sprite it names.
  void Write(const std::string& rel, const Json& j) const {
    dir.Write(rel, j.dump());
    WriteSprites(j);
  }
  void WriteSprites(const Json& j) const {
    if (j.is_string()) {
      const std::string s = j.get<std::string>();
      if (s.size() > 4 && s.ends_with(".svg")) dir.Write(s, R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
    } else if (j.is_structured()) {
      for (const auto& v : j) WriteSprites(v);
    }
  }
  /// Loads a scene now and runs its first frame.
  void Open(const std::string& scene = "Screens") {
    ASSERT_TRUE(e->LoadSceneNow(scene)) << e->log().lines().back();
    e->Frame(1.0f / 60.0f);
  }

  PrefStore& prefs() const { return e->prefs(); }
  void Store(const SideKeys& k, const Record& r) const {
    auto put = [&](const char* key, const std::optional<std::int32_t>& v) {
      if (v) prefs().SetInt(key, *v);
    };
    put(k.team, r.team);
    put(k.name, r.name);
    put(k.gender, r.gender);
    put(k.color, r.color);
    put(k.type, r.type);
  }

  GameObject& Obj(const std::string& name) const {
    GameObject* o = e->Find(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  /// The sprite an image or a sprite renderer shows.
  std::string Shown(const std::string& name) const {
    if (auto* i = Obj(name).GetComponent<Image>()) return i->sprite.path;
    return Obj(name).GetComponent<SpriteRenderer>()->sprite.path;
  }
  std::string Label(const std::string& name) const { return Obj(name).GetComponent<Text>()->text(); }

  /// Calls a screen's handler by the name buttons bind it with.
  void Press(const std::string& method) const {
    GameObject& screens = Obj("Screens");
    const bool skin = method.find("Type") != std::string::npos || method.find("White") != std::string::npos ||
                      method.find("Half") != std::string::npos || method.find("Black") != std::string::npos;
    Component* c = skin ? static_cast<Component*>(screens.GetComponent<SkinSelection>())
                        : static_cast<Component*>(screens.GetComponent<TeamSelection>());
    const ComponentClass* cls = e->registry().Find(skin ? "SkinSelection" : "TeamSelection");
    ASSERT_NE(cls, nullptr);
    const HandlerInfo* h = cls->FindHandler(method);
    ASSERT_NE(h, nullptr) << "no handler " << method;
    ASSERT_EQ(h->arg, ArgKind::None) << method;
    h->call(*c, {});
  }
};

}  // namespace kick::test
