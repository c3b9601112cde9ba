#include "platform/script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/field_dump.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace kick {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

/// Splits off the first word; `rest` is what follows it, leading blanks removed.
std::string_view Word(std::string_view s, std::string_view* rest) {
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  std::size_t j = i;
  while (j < s.size() && !IsSpace(s[j])) ++j;
  std::size_t k = j;
  while (k < s.size() && IsSpace(s[k])) ++k;
  *rest = s.substr(k);
  return s.substr(i, j - i);
}

bool ParseDouble(std::string_view s, double* out) {
  if (s.empty()) return false;
  std::string copy(s);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseLong(std::string_view s, long* out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

std::string FormatLimit(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

/// A number within [lo, hi]; nothing when it is, else the message for the line.
/// Every number a command takes goes through one of these two, so no value
/// reaches a cast it does not fit.
std::optional<std::string> NumberIn(std::string_view word, double lo, double hi, const char* what, double* out) {
  double v = 0;
  if (ParseDouble(word, &v) && v >= lo && v <= hi) {
    *out = v;
    return std::nullopt;
  }
  return std::string(what) + " must be a number from " + FormatLimit(lo) + " to " + FormatLimit(hi) + ", got \"" +
         std::string(word) + "\"";
}

std::optional<std::string> WholeIn(std::string_view word, long lo, long hi, const char* what, long* out) {
  long v = 0;
  if (ParseLong(word, &v) && v >= lo && v <= hi) {
    *out = v;
    return std::nullopt;
  }
  return std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
         ", got \"" + std::string(word) + "\"";
}

struct VerbName {
  const char* name;
  ScriptVerb verb;
};
constexpr VerbName kVerbs[] = {
    {"wait", ScriptVerb::Wait},
    {"frames", ScriptVerb::Frames},
    {"click", ScriptVerb::Click},
    {"press", ScriptVerb::Press},
    {"release", ScriptVerb::Release},
    {"slide", ScriptVerb::Slide},
    {"key", ScriptVerb::Key},
    {"touch", ScriptVerb::Touch},
    {"expect-scene", ScriptVerb::ExpectScene},
    {"expect-text", ScriptVerb::ExpectText},
    {"expect-active", ScriptVerb::ExpectActive},
    {"expect-sprite", ScriptVerb::ExpectSprite},
    {"expect-log", ScriptVerb::ExpectLog},
    {"set-pref", ScriptVerb::SetPref},
    {"screenshot", ScriptVerb::Screenshot},
    {"dump", ScriptVerb::Dump},
    {"quit", ScriptVerb::Quit},
    {"pad", ScriptVerb::Pad},
    {"stick", ScriptVerb::Stick},
    {"expect-focus", ScriptVerb::ExpectFocus},
    {"expect-value", ScriptVerb::ExpectValue},
};

/// Parses one command line; nothing on success, else what is wrong with it.
std::optional<std::string> ParseLine(std::string_view line, ScriptStep* s) {
  std::string_view rest;
  const std::string_view verb = Word(line, &rest);
  const VerbName* v = nullptr;
  for (const auto& k : kVerbs)
    if (verb == k.name) v = &k;
  if (!v) return "unknown command \"" + std::string(verb) + "\"";
  s->verb = v->verb;

  // Splits the arguments into exactly `n` words.
  std::vector<std::string_view> words;
  auto exactly = [&](std::size_t n, const char* usage) -> std::optional<std::string> {
    std::string_view r = rest, tail;
    words.clear();
    while (!r.empty()) {
      words.push_back(Word(r, &tail));
      r = tail;
    }
    if (words.size() != n) return std::string("usage: ") + usage;
    return std::nullopt;
  };

  switch (s->verb) {
    case ScriptVerb::Wait:
      if (auto e = exactly(1, "wait SECONDS")) return e;
      return NumberIn(words[0], 0, kScriptMaxWaitSeconds, "seconds", &s->number);
    case ScriptVerb::Frames:
      if (auto e = exactly(1, "frames N")) return e;
      return WholeIn(words[0], 0, kScriptMaxFrames, "the frame count", &s->count);
    case ScriptVerb::Click:
    case ScriptVerb::Press:
    case ScriptVerb::Release:
      if (auto e = exactly(1, "click|press|release NAME")) return e;
      s->name = words[0];
      return std::nullopt;
    case ScriptVerb::Slide:
      if (auto e = exactly(2, "slide NAME VALUE")) return e;
      s->name = words[0];
      return NumberIn(words[1], -kScriptMaxSliderValue, kScriptMaxSliderValue, "a slider value", &s->number);
    case ScriptVerb::Key:
    case ScriptVerb::Pad:
      if (auto e = exactly(2, s->verb == ScriptVerb::Key ? "key KEY down|up" : "pad BUTTON down|up")) return e;
      if (words[1] != "down" && words[1] != "up") return "expected down or up, got \"" + std::string(words[1]) + "\"";
      s->name = words[0];
      s->flag = words[1] == "down";
      return std::nullopt;
    case ScriptVerb::Touch: {
      if (auto e = exactly(4, "touch FINGER down|move|up X Y")) return e;
      if (auto e = WholeIn(words[0], 0, kScriptMaxFinger, "the finger", &s->count)) return e;
      if (words[1] == "down") s->phase = TouchPhase::Down;
      else if (words[1] == "move") s->phase = TouchPhase::Move;
      else if (words[1] == "up") s->phase = TouchPhase::Up;
      else return "expected down, move or up, got \"" + std::string(words[1]) + "\"";
      // Fractions of the screen, so a finger never lands off it.
      if (auto e = NumberIn(words[2], 0, 1, "x", &s->number)) return e;
      return NumberIn(words[3], 0, 1, "y", &s->number2);
    }
    case ScriptVerb::ExpectScene:
    case ScriptVerb::ExpectLog:
      if (rest.empty()) return s->verb == ScriptVerb::ExpectScene ? "usage: expect-scene NAME" : "usage: expect-log TEXT";
      s->name = rest;
      return std::nullopt;
    case ScriptVerb::ExpectText: {
      std::string_view text;
      const std::string_view name = Word(rest, &text);
      if (name.empty()) return "usage: expect-text NAME TEXT";
      s->name = name;
      s->value = text;
      return std::nullopt;
    }
    case ScriptVerb::Stick:
      if (auto e = exactly(2, "stick X Y")) return e;
      if (auto e = NumberIn(words[0], -1, 1, "x", &s->number)) return e;
      return NumberIn(words[1], -1, 1, "y", &s->number2);
    case ScriptVerb::ExpectValue:
      if (auto e = exactly(2, "expect-value NAME VALUE")) return e;
      s->name = words[0];
      return NumberIn(words[1], -kScriptMaxSliderValue, kScriptMaxSliderValue, "a slider value", &s->number);
    case ScriptVerb::ExpectFocus:
      if (auto e = exactly(1, "expect-focus NAME|none")) return e;
      s->name = words[0];
      return std::nullopt;
    case ScriptVerb::ExpectActive:
      if (auto e = exactly(2, "expect-active NAME on|off")) return e;
      if (words[1] != "on" && words[1] != "off") return "expected on or off, got \"" + std::string(words[1]) + "\"";
      s->name = words[0];
      s->flag = words[1] == "on";
      return std::nullopt;
    case ScriptVerb::ExpectSprite:
      if (auto e = exactly(2, "expect-sprite NAME PATH")) return e;
      s->name = words[0];
      s->value = words[1];
      return std::nullopt;
    case ScriptVerb::SetPref:
      if (auto e = exactly(3, "set-pref KEY int|float VALUE")) return e;
      s->name = words[0];
      if (words[1] == "int") {
        // The store keeps 32-bit ints and floats.
        if (auto e = WholeIn(words[2], INT32_MIN, INT32_MAX, "an int preference", &s->count)) return e;
        s->flag = true;
      } else if (words[1] == "float") {
        const double most = std::numeric_limits<float>::max();
        if (auto e = NumberIn(words[2], -most, most, "a float preference", &s->number)) return e;
      } else {
        return "expected int or float, got \"" + std::string(words[1]) + "\"";
      }
      return std::nullopt;
    case ScriptVerb::Screenshot:
      if (auto e = exactly(1, "screenshot FILE")) return e;
      if (!IsSafeScreenshotName(words[0]))
        return "screenshot names stay inside the screenshot folder (no absolute paths, no \"..\")";
      s->name = words[0];
      return std::nullopt;
    case ScriptVerb::Dump:
    case ScriptVerb::Quit:
      if (!rest.empty()) return "\"" + std::string(verb) + "\" takes no arguments";
      return std::nullopt;
  }
  return "unhandled command";
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string ScriptFailure::Message() const {
  if (line == 0) return why;
  return "line " + std::to_string(line) + ": " + text + ": " + why;
}

ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  int number = 0;
  std::size_t pos = 0;
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) pos = 3;
  for (;;) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, (nl == std::string_view::npos ? text.size() : nl) - pos);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
    if (!line.empty() && line.front() != '#') {
      ScriptStep s;
      s.line = number;
      s.text = std::string(line);
      if (auto why = ParseLine(line, &s)) {
        out.error = ScriptFailure{number, s.text, *why};
        return out;
      }
      out.steps.push_back(std::move(s));
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return out;
}

bool IsSafeScreenshotName(std::string_view name) {
  if (name.find('\\') != std::string_view::npos) return false;
  return AssetStore::IsSafeRelative(name) && name.back() != '/';
}

ScriptRunner::ScriptRunner(Engine& engine, Backend& backend, Input& input, ScriptConfig config, std::ostream& out,
                           std::ostream& err)
    : engine_(engine), backend_(backend), input_(input), config_(std::move(config)), out_(out), err_(err) {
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
  if (parsed.error) return Fail(*parsed.error);
  for (const ScriptStep& s : parsed.steps) {
    if (windowClosed_) return Fail({s.line, s.text, "the window was closed"});
    if (engine_.quitRequested()) return Fail({s.line, s.text, "the game has quit"});
    bool stop = false;
    if (auto why = Execute(s, &stop)) return Fail({s.line, s.text, *why});
    if (stop) break;
  }
  return 0;
}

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
  json list = json::array();
  for (const auto& c : o.components()) {
    json e;
    e["class"] = c->typeName();
    e["enabled"] = c->enabled();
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
