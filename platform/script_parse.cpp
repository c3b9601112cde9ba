// Reading a script: its lines into steps, every argument checked and bounded
// here, so the runner (script.cpp) only ever sees commands it can carry out.
#include "platform/script.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <system_error>

#include "platform/assets.h"

namespace kick {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

/// Splits off the first word; `rest` is what follows it, leading blanks removed.
std::string_view Word(std::string_view s, std::string_view* rest) {
  // The three indices mark the start of the word, its end and the start of what follows. Given "
  // slide  Vol 3", the result is "slide" and `rest` becomes "Vol 3". Both are views into `s`, so
  // they last only as long as its characters do. Blank input gives an empty word and an empty
  // rest.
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
  // strtod needs a terminating null, which a string_view does not promise.
  std::string copy(s);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  const double v = std::strtod(copy.c_str(), &end);
  // The whole word must be used up, so "5s" fails at the "s". "1e999" fails on ERANGE, and "inf"
  // and "nan", which strtod accepts, fail the finite test.
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// from_chars stores the number before the end check, so "12x" leaves 12 in `out` and still returns
// false. WholeIn therefore passes a local and copies it only on success.
bool ParseLong(std::string_view s, long* out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// A stream prints six significant digits without padding zeros, so 0.5 reads "0.5" in a message
// where std::to_string would give "0.500000".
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
  // Both ends are allowed. `out` is written only on success, so a refused word leaves the caller's
  // value as it was.
  if (ParseDouble(word, &v) && v >= lo && v <= hi) {
    *out = v;
    return std::nullopt;
  }
  return std::string(what) + " must be a number from " + FormatLimit(lo) + " to " + FormatLimit(hi) + ", got \"" +
         std::string(word) + "\"";
}

// The word must be a plain decimal integer: "3.0" is refused because parsing stops at the point,
// and "+3" because from_chars takes no plus sign.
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
// Names are matched exactly, case included. A verb needs a row here to be recognised and a case in
// ParseLine's switch to have its arguments read.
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
  // Fills `words` afresh on each call and gives the usage text when the count differs: "slide Vol"
  // yields one word where two are needed. Word drops the blanks after each word, so trailing
  // blanks add no empty one. Cases may index `words` only after this has succeeded.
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
      // The last check's result is the line's result: nothing means the step is complete,
      // otherwise it is the message.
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
      // Both spellings are checked first, so the single comparison that sets the flag cannot take
      // a typing error for "up".
      if (words[1] != "down" && words[1] != "up") return "expected down or up, got \"" + std::string(words[1]) + "\"";
      s->name = words[0];
      s->flag = words[1] == "down";
      return std::nullopt;
    case ScriptVerb::Touch: {
      // For example, "touch 0 move 0.5 0.25" sets count to 0, the phase to Move, number to 0.5 and
      // number2 to 0.25.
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
      // These take the rest of the line instead of words, so the text may contain blanks; trailing
      // ones are kept and count as part of it.
      if (rest.empty()) return s->verb == ScriptVerb::ExpectScene ? "usage: expect-scene NAME" : "usage: expect-log TEXT";
      s->name = rest;
      return std::nullopt;
    case ScriptVerb::ExpectText: {
      std::string_view text;
      // Only the first word is the name; everything after it is the text, inner blanks included.
      // The text may be empty, so "expect-text Title" is accepted.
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
      // The flag marks an int, whose value goes into count; a float's value goes into number.
      if (words[1] == "int") {
        // The store keeps 32-bit ints and floats.
        if (auto e = WholeIn(words[2], INT32_MIN, INT32_MAX, "an int preference", &s->count)) return e;
        s->flag = true;
      } else if (words[1] == "float") {
        // The value is parsed as a double, so 1e39 would pass as finite although no float can hold
        // it; this bound refuses it.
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
  // Every case above returns, so this is reached only by a verb that has a row in kVerbs but no
  // case.
  return "unhandled command";
}

}  // namespace

std::string ScriptFailure::Message() const {
  // Script lines count from 1, so 0 is free to mean a failure that belongs to no line.
  if (line == 0) return why;
  return "line " + std::to_string(line) + ": " + text + ": " + why;
}

// Stops at the first bad line; the steps read before it stay in the result beside the error, so
// callers must look at the error before using them.
ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  int number = 0;
  std::size_t pos = 0;
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) pos = 3;
  for (;;) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, (nl == std::string_view::npos ? text.size() : nl) - pos);
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    ++number;
    // Files with CRLF line ends leave a '\r' here, which would otherwise become part of the last
    // argument.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
    // A '#' starts a comment only at the head of a line. In "click Play # go" it is an ordinary
    // word, and the line fails on its word count.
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
    // The last line needs no newline. If the text does end in one, a final empty line is read and
    // skipped.
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return out;
}

bool IsSafeScreenshotName(std::string_view name) {
  // Windows treats a backslash as a path separator, so it is refused on every platform and a
  // script behaves alike on all.
  if (name.find('\\') != std::string_view::npos) return false;
  return AssetStore::IsSafeRelative(name) && name.back() != '/';
}

}  // namespace kick
