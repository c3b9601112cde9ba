#include "platform/script.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/field_dump.h"
#include "platform/file_read.h"
#include "platform/input.h"
#include "platform/limits.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace kick {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

ScriptRunner::ScriptRunner(Engine& engine, Backend& backend, Input& input, ScriptConfig config, std::ostream& out,
                           std::ostream& err)
    : engine_(engine), backend_(backend), input_(input), config_(std::move(config)), out_(out), err_(err) {
  // Frame divides by fps and the wait step multiplies by it, so it must be at least 1.
  if (config_.fps < 1) config_.fps = 60;
}

int ScriptRunner::Fail(ScriptFailure f) {
  failure_ = std::move(f);
  err_ << (failure_->line == 0 ? "script failed: " : "script failed at ") << failure_->Message() << std::endl;
  return 1;
}

int ScriptRunner::RunFile(const std::filesystem::path& file) {
  // A script that cannot be read must fail, never pass as an empty one: a folder
  // opens like a file here and only its reads fail.
  // A FIFO or a device would block or never end: only a regular file, and
  // only up to a size, is a script.
  const std::string cannot = "cannot read script " + file.string();
  ReadFailure failure;
  const std::optional<std::string> text = ReadRegularFile(file, limits::kMaxScriptBytes, &failure);
  if (!text) return Fail({0, "", cannot + ": " + failure.why});
  return Run(*text);
}

int ScriptRunner::Run(std::string_view text) {
  ParsedScript parsed = ParseScript(text);
  // Nothing has run yet at this point, so a typo on the last line stops the script before its
  // first step touches the game.
  if (parsed.error) return Fail(*parsed.error);
  for (const ScriptStep& s : parsed.steps) {
    // These are tested before each step, not after the last one, so a game that quits during the
    // final line still gives 0, while any further line fails.
    if (windowClosed_) return Fail({s.line, s.text, "the window was closed"});
    if (engine_.quitRequested()) return Fail({s.line, s.text, "the game has quit"});
    bool stop = false;
    if (auto why = Execute(s, &stop)) return Fail({s.line, s.text, *why});
    if (stop) break;
  }
  return 0;
}

// Events are polled first so the engine step sees the newest input, and the picture is presented
// after the step. False means no more frames should run, either because the window closed, in
// which case the engine is not stepped, or because the game asked to quit; `windowClosed_` tells
// the two apart.
bool ScriptRunner::Frame() {
  if (!backend_.PollEvents(engine_)) {
    windowClosed_ = true;
    return false;
  }
  engine_.Frame(1.0f / static_cast<float>(config_.fps));
  ++frames_;
  backend_.Present(engine_);
  return !engine_.quitRequested();
}

std::optional<std::string> ScriptRunner::RunFrames(std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    if (!Frame()) {
      // The game quitting on its own is a result, not a failure of this line;
      // any line after it fails because nothing runs any more.
      if (windowClosed_) return std::string("the window was closed");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ScriptRunner::Execute(const ScriptStep& s, bool* stop) {
  auto find = [&](std::string* why) -> GameObject* {
    GameObject* o = engine_.Find(s.name);
    if (!o) *why = "no object " + Quoted(s.name) + " in scene " + Quoted(engine_.activeScene());
    return o;
  };
  auto findButton = [&](std::string* why) -> Button* {
    GameObject* o = find(why);
    if (!o) return nullptr;
    Button* b = o->GetComponent<Button>();
    if (!b) *why = Quoted(s.name) + " is not a button";
    return b;
  };
  auto pressable = [&](Button& b) -> std::optional<std::string> {
    if (b.CanPress()) return std::nullopt;
    if (!b.gameObject().activeInHierarchy()) return Quoted(s.name) + " is not active";
    if (!b.enabled()) return Quoted(s.name) + "'s button is switched off";
    return Quoted(s.name) + " is not interactable";
  };
  std::string why;

  switch (s.verb) {
    case ScriptVerb::Wait: {
      // Frames of 1/fps until the frame time adds up to the wait; counted in
      // whole frames so that float rounding never adds or drops one.
      // The parser keeps the seconds within an hour, so this fits whatever the fps.
      const auto n = static_cast<std::int64_t>(std::ceil(s.number * config_.fps - 1e-6));
      return RunFrames(std::max<std::int64_t>(0, n));
    }
    case ScriptVerb::Frames:
      return RunFrames(s.count);
    case ScriptVerb::Click: {
      Button* b = findButton(&why);
      if (!b) return why;
      if (auto e = pressable(*b)) return e;
      const Ref<Button> held = b->ref<Button>();
      b->Press();
      if (auto e = RunFrames(1)) return e;
      // The first frame may have hidden the button (it then let go by itself)
      // or removed it; Release copes with both.
      if (Button* still = held.get()) still->Release(true);
      return RunFrames(1);
    }
    case ScriptVerb::Press: {
      Button* b = findButton(&why);
      if (!b) return why;
      if (auto e = pressable(*b)) return e;
      b->Press();
      heldByScript_.push_back(s.name);
      return std::nullopt;
    }
    case ScriptVerb::Release: {
      auto it = std::find(heldByScript_.begin(), heldByScript_.end(), s.name);
      if (it == heldByScript_.end()) return Quoted(s.name) + " was not pressed by this script";
      heldByScript_.erase(it);
      Button* b = findButton(&why);
      if (!b) return why;
      b->Release(true);
      return std::nullopt;
    }
    case ScriptVerb::Slide: {
      GameObject* o = find(&why);
      if (!o) return why;
      Slider* sl = o->GetComponent<Slider>();
      if (!sl) return Quoted(s.name) + " is not a slider";
      if (!sl->isLive()) return Quoted(s.name) + " is not active";
      sl->SetValue(static_cast<float>(s.number));
      return std::nullopt;
    }
    case ScriptVerb::Key:
      if (s.flag) input_.KeyDown(engine_, s.name);
      else input_.KeyUp(engine_, s.name);
      return std::nullopt;
    case ScriptVerb::Pad:
      input_.GamepadButton(engine_, 0, s.name, s.flag);
      return std::nullopt;
    case ScriptVerb::Stick:
      input_.GamepadStickX(engine_, 0, static_cast<float>(s.number));
      input_.GamepadStickY(engine_, 0, static_cast<float>(s.number2));
      return std::nullopt;
    case ScriptVerb::ExpectValue: {
      GameObject* o = find(&why);
      if (!o) return why;
      const Slider* sl = o->GetComponent<Slider>();
      if (!sl) return Quoted(s.name) + " is not a slider";
      if (std::fabs(sl->value() - s.number) <= 1e-4) return std::nullopt;
      return Quoted(s.name) + " holds " + std::to_string(sl->value());
    }
    case ScriptVerb::ExpectFocus: {
      const GameObject* f = engine_.focus().Current(engine_, input_.screen());
      const std::string shown = f ? f->name() : "none";
      if (shown == s.name) return std::nullopt;
      return "the focus is on " + Quoted(shown);
    }
    case ScriptVerb::Touch: {
      // Script fingers are a touch device of their own, so they never clash
      // with a real finger while a windowed script runs.
      const PointerId id{kScriptTouchDevice, s.count};
      const float x = static_cast<float>(s.number), y = static_cast<float>(s.number2);
      if (s.phase == TouchPhase::Down) input_.PointerDown(engine_, id, x, y);
      else if (s.phase == TouchPhase::Move) input_.PointerMove(engine_, id, x, y);
      else input_.PointerUp(engine_, id, x, y);
      return std::nullopt;
    }
    case ScriptVerb::ExpectScene:
      if (engine_.activeScene() == s.name) return std::nullopt;
      return "the scene is " + Quoted(engine_.activeScene());
    case ScriptVerb::ExpectText: {
      GameObject* o = find(&why);
      if (!o) return why;
      Text* t = o->GetComponent<Text>();
      if (!t) return Quoted(s.name) + " has no text";
      if (t->text() == s.value) return std::nullopt;
      return Quoted(s.name) + " shows " + Quoted(t->text());
    }
    case ScriptVerb::ExpectActive: {
      GameObject* o = find(&why);
      if (!o) return why;
      if (o->activeInHierarchy() == s.flag) return std::nullopt;
      return Quoted(s.name) + " is " + (o->activeInHierarchy() ? "active" : "not active");
    }
    case ScriptVerb::ExpectSprite: {
      GameObject* o = find(&why);
      if (!o) return why;
      // The same picture the dump reports: a UI image's sprite before a world sprite's.
      const Sprite* shown = nullptr;
      if (const Image* im = o->GetComponent<Image>()) shown = &im->sprite;
      else if (const SpriteRenderer* r = o->GetComponent<SpriteRenderer>()) shown = &r->sprite;
      if (!shown) return Quoted(s.name) + " has no image or sprite";
      if (shown->path == s.value) return std::nullopt;
      return Quoted(s.name) + " shows " + Quoted(shown->path);
    }
    case ScriptVerb::ExpectLog:
      if (engine_.log().Contains(s.name)) return std::nullopt;
      return "no such log line (" + std::to_string(engine_.log().lines().size()) + " lines so far)";
    case ScriptVerb::SetPref:
      if (s.flag) engine_.prefs().SetInt(s.name, static_cast<std::int32_t>(s.count));
      else engine_.prefs().SetFloat(s.name, static_cast<float>(s.number));
      return std::nullopt;
    case ScriptVerb::Screenshot: {
      const std::filesystem::path dir = config_.screenshotDir.empty() ? std::filesystem::current_path()
                                                                       : config_.screenshotDir;
      const std::filesystem::path file = dir / std::filesystem::path(s.name);
      std::error_code ec;
      // The name stays inside the folder (the parser saw to that); a subfolder
      // that is a link would take the picture outside it.
      std::filesystem::path at = dir;
      const std::filesystem::path rel(s.name);
      for (auto part = rel.begin(); part != rel.end() && std::next(part) != rel.end(); ++part) {
        at /= *part;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec)))
          return "screenshot failed: " + at.string() + " is a link; pictures are written only inside the folder";
      }
      std::filesystem::create_directories(file.parent_path(), ec);
      if (ec) return "cannot create " + file.parent_path().string() + ": " + ec.message();
      std::string error;
      if (!backend_.Screenshot(engine_, file, &error)) return "screenshot failed: " + error;
      return std::nullopt;
    }
    case ScriptVerb::Dump:
      out_ << DumpScene(engine_) << std::endl;
      return std::nullopt;
    case ScriptVerb::Quit:
      *stop = true;
      return std::nullopt;
  }
  return "unhandled command";
}

namespace {

/// One entry per component in the object's order, each an object of its own so
/// that more about a component can be added beside what is there.
nlohmann::ordered_json DumpComponents(const GameObject& o) {
  using json = nlohmann::ordered_json;
  // Starting from an explicit array makes an object without components give [] where a default
  // value would give null.
  json list = json::array();
  for (const auto& c : o.components()) {
    json e;
    e["class"] = c->typeName();
    e["enabled"] = c->enabled();
    // The extra keys appear only for these kinds of component, so a reader of the dump must expect
    // them to be missing elsewhere.
    if (const auto* col = dynamic_cast<const Collider*>(c.get())) {
      e["inWorld"] = col->inWorld();
      e["trigger"] = col->isTrigger();
    } else if (const auto* snd = dynamic_cast<const SoundSource*>(c.get())) {
      e["playing"] = snd->isPlaying();
      e["playCount"] = snd->playCount();
    }
    e["fields"] = FieldsToJson(*c);
    list.push_back(std::move(e));
  }
  return list;
}

}  // namespace

std::string DumpScene(const Engine& engine) {
  // Ordered, so that a dump reads scene first and objects last.
  using json = nlohmann::ordered_json;
  json objects = json::array();
  for (const auto& o : engine.objects()) {
    if (o->pendingRemoval()) continue;
    json j;
    j["name"] = o->name();
    j["tag"] = o->tag();
    j["active"] = o->activeInHierarchy();
    const Vec3 p = o->position();
    j["position"] = {p.x, p.y, p.z};
    j["rotation"] = o->rotation();
    if (const Body* b = o->body()) {
      const Vec2 v = b->velocity();
      j["velocity"] = {v.x, v.y};
    }
    if (const Text* t = o->GetComponent<Text>()) j["text"] = t->text();
    if (const Image* im = o->GetComponent<Image>()) j["sprite"] = im->sprite.path;
    else if (const SpriteRenderer* r = o->GetComponent<SpriteRenderer>()) j["sprite"] = r->sprite.path;
    if (o->ui()) j["ui"] = LayoutToJson(*o->ui());
    j["components"] = DumpComponents(*o);
    objects.push_back(std::move(j));
  }
  json d;
  d["scene"] = engine.activeScene();
  d["time"] = engine.time().now();
  d["timeScale"] = engine.time().timeScale();
  d["objects"] = std::move(objects);
  // Names and texts come from scene files and may hold anything; never let a
  // bad byte sequence throw here.
  return d.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace kick
