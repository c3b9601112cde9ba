#pragma once
/// Scripted play: a text file of commands, one a line, that drives the game as a
/// player would and checks what it shows. Blank lines and lines starting with #
/// are skipped. The runner is the frame loop while a script runs; every frame is
/// 1/fps of simulated time, so a script plays the same way headless or windowed.
///
///   wait SECONDS            run frames until that much frame time has passed
///   frames N                run N frames
///   click NAME              press, one frame, release (a click), one frame
///   press NAME / release NAME
///   slide NAME VALUE        set a slider's value as a drag would (handlers run)
///   key KEY down|up         an SDL key name ("Space", "Left", "A")
///   pad BUTTON down|up      a game-controller button of pad 0 ("a", "dpdown", "back")
///   stick X Y               pad 0's left stick, -1..1 each, y down
///   touch FINGER down|move|up X Y   window fractions 0..1, y down
///   expect-scene NAME       expect-text NAME TEXT   expect-active NAME on|off
///   expect-sprite NAME PATH the picture an object shows: its UI image's sprite,
///                           else its world sprite's ("sprites/flags/spain.svg")
///   expect-log TEXT         a log line written so far equals TEXT
///   expect-focus NAME|none  the object the keyboard and gamepad focus is on
///   expect-value NAME VALUE a slider's value, within 0.0001
///   set-pref KEY int|float VALUE
///   screenshot FILE         a PNG under the screenshot folder
///   dump                    one line of JSON describing the scene (docs/dump-format.md)
///   quit
/// Scene names, texts and log lines run to the end of the line. Numbers out of
/// their range (below) make the line a parse error, so nothing runs:
///   wait 0..3600 s, frames 0..1000000, FINGER 0..63, touch X Y 0..1, stick X Y -1..1,
///   slide -1e6..1e6 (the slider then holds the value within its own range),
///   set-pref int: 32-bit, float: within a 32-bit float's range.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kick {

class Backend;
class Engine;
class Input;

inline constexpr double kScriptMaxWaitSeconds = 3600;
inline constexpr long kScriptMaxFrames = 1'000'000;
inline constexpr long kScriptMaxFinger = 63;
inline constexpr double kScriptMaxSliderValue = 1e6;

enum class ScriptVerb {
  Wait, Frames, Click, Press, Release, Slide, Key, Touch,
  ExpectScene, ExpectText, ExpectActive, ExpectSprite, ExpectLog, SetPref, Screenshot, Dump, Quit,
  Pad, Stick, ExpectFocus, ExpectValue,
};

enum class TouchPhase { Down, Move, Up };

struct ScriptStep {
  int line = 0;
  std::string text;  // the line as written, for messages
  ScriptVerb verb = ScriptVerb::Dump;
  std::string name;   // object, key, scene, log text, pref key or file
  std::string value;  // expect-text's text, expect-sprite's path
  double number = 0;  // seconds, slider value, pref value, touch x
  double number2 = 0; // touch y
  long count = 0;     // frames, finger
  bool flag = false;  // key down, expect on, pref is an int
  TouchPhase phase = TouchPhase::Down;
};

struct ScriptFailure {
  int line = 0;  // 0: the script as a whole (unreadable file)
  std::string text;
  std::string why;
  /// "line 12: expect-text Score 1 - 0: ..." as printed.
  std::string Message() const;
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  std::optional<ScriptFailure> error;  // the first line that does not parse
};

ParsedScript ParseScript(std::string_view text);

/// A screenshot name must stay inside the screenshot folder: relative, no "..".
bool IsSafeScreenshotName(std::string_view name);

struct ScriptConfig {
  int fps = 60;
  /// Where screenshots go; empty: the current folder.
  std::filesystem::path screenshotDir;
};

class ScriptRunner {
 public:
  /// `out` receives dumps, `err` the failure message.
  ScriptRunner(Engine& engine, Backend& backend, Input& input, ScriptConfig config, std::ostream& out,
               std::ostream& err);

  /// Runs the whole script; 0 when every line held, 1 after the first that did not.
  int Run(std::string_view text);
  int RunFile(const std::filesystem::path& file);
  const std::optional<ScriptFailure>& failure() const { return failure_; }
  /// Frames the runner has run so far.
  long frames() const { return frames_; }

 private:
  /// Nothing when the step held, otherwise why not.
  std::optional<std::string> Execute(const ScriptStep& s, bool* stop);
  /// One frame: events, the engine, the picture. False once the game is over.
  bool Frame();
  std::optional<std::string> RunFrames(std::int64_t n);
  int Fail(ScriptFailure f);

  Engine& engine_;
  Backend& backend_;
  Input& input_;
  ScriptConfig config_;
  std::ostream& out_;
  std::ostream& err_;
  std::optional<ScriptFailure> failure_;
  long frames_ = 0;
  bool windowClosed_ = false;
  std::vector<std::string> heldByScript_;
};

/// The scene as one line of JSON (the `dump` command): the scene, then every
/// object with its components, colliders and sound sources (docs/dump-format.md).
std::string DumpScene(const Engine& engine);

}  // namespace kick
