/*
 * Turns the argument words into one Options value in a single pass from left to right. Plain flags
 * set a field; the other options take the next word, and numbers go through ParseNumber, which
 * accepts a word only as a whole. The first word that does not fit ends the parse with a sentence
 * in `error`, and main prints it above UsageText. Nothing is acted on here: Run applies the values
 * later.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>

#include "platform/time.h"

namespace kick {

namespace {

// A frame may take at most Time::kMaxStepsPerFrame physics steps, so a slower
// simulated clock would run the game slower than its time says: refused.
constexpr int kMinFps = [] {
  // Counts up to the first rate at which a full allowance of steps per frame covers a second. If
  // the allowance came to 0.25 s, 3 fps would give 0.75 and go on, 4 would give 1 and stop. The
  // bound is 0.999 so that a float product just under 1 still counts. UsageText states the limit
  // as plain text and does not follow a change here.
  int fps = 1;
  while (static_cast<float>(fps) * Time::kMaxStepsPerFrame * Time::kFixedStep < 0.999f) ++fps;
  return fps;
}();

// True only when the whole string is one number, so an empty string fails. `out` may be written
// even on failure ("12x" leaves 12), so callers must drop it then.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    try {
      std::size_t used = 0;
      out = static_cast<T>(std::stod(s, &used));
      // stod stops at the first character it can't use: "1.5s" uses 3 of 4 and is refused. It also
      // reads "inf" and "nan", which only the isfinite test keeps out.
      return used == s.size() && std::isfinite(out);
    } catch (...) {
      // stod throws when there is no number at all and when the number is out of range, such as
      // 1e999; both count as a bad value.
      return false;
    }
  } else {
    // An overflowing number comes back as an error in `ec`. No leading space or plus sign is
    // accepted, and a minus only for signed types.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
  }
}

}  // namespace

// A string literal, so the pointer stays valid for the whole run. Limits and defaults are repeated
// here by hand and must be kept in step with ParseOptions and Options.
const char* UsageText() {
  return "usage: kickabout [options]\n"
         "  --headless            no window and no sound; a simulated clock, as fast as possible\n"
         "  --fps N               simulated frames per second when headless, 4 to 1000 (default 60)\n"
         "  --frames N            stop after N frames\n"
         "  --seconds S           stop after S seconds of simulated time\n"
         "  --scene NAME          start in scene NAME (default \"Menu\")\n"
         "  --script FILE         run the commands in FILE, exit 0 when all held, 1 otherwise\n"
         "  --screenshot-dir DIR  where screenshots go (F12 in a window, `screenshot` in a script)\n"
         "  --prefs FILE          preference store to use (also KICKABOUT_PREFS)\n"
         "  --assets DIR          asset folder (default: assets next to the executable)\n"
         "  --seed N              seed of the random source\n"
         "  --fullscreen          start fullscreen (F11 toggles)\n"
         "  --window WxH          window size (default 1280x720; headless: 1920x1080)\n"
         "  --no-vsync            a window whose present does not wait for the display (the game\n"
         "                        still draws no more frames than the display shows)\n"
         "  --print-frames        when the game ends, print \"frames: N in S s\" (N frames drawn\n"
         "                        over S seconds of frame time); with --frames 1 the game exits\n"
         "                        right after its first frame is presented\n"
         "  --print-cpu-from S    when the game ends, print \"cpu: C s in W s\": the CPU seconds of\n"
         "                        every thread from S seconds of frame time on, over the real\n"
         "                        seconds they took\n"
         "  --help                this text\n"
         "\n"
         "controls in a match (the keys and pad buttons press the on-screen buttons):\n"
         "  run left    Left, A        pad: d-pad left, left stick\n"
         "  run right   Right, D       pad: d-pad right, left stick\n"
         "  jump        Up, W, Space   pad: A\n"
         "  shoot       X, J           pad: X\n"
         "  push        C, K           pad: B\n"
         "  pause       Escape         pad: Start (resume: Escape; pad: Start or B)\n"
         "a match pauses by itself when the window loses focus or is minimised.\n"
         "\n"
         "on every other screen and panel (a frame shows which button has the focus):\n"
         "  move        arrows, Tab, Shift+Tab   pad: d-pad, left stick\n"
         "  press       Return, Space           pad: A (Start: Play, Next, Rematch)\n"
         "  slider      Left, Right while it has the focus\n"
         "  back        Escape, Backspace       pad: B, Back (on the menu: Escape, Back quit)\n"
         "  shortcuts   your side only: teams Q E, name plates A D, gender Z C; style A D,\n"
         "              colours 1 2 3; on the result screen T (pad: Y) for new teams\n"
         "\n"
         "in a window:\n"
         "  F11         fullscreen on and off\n"
         "  F12         screenshot, saved as kickabout-N.png in --screenshot-dir, else in\n"
         "              KICKABOUT_SCREENSHOT_DIR (./play sets it to the folder it was started\n"
         "              from), else in the current folder (N counts on past the pictures\n"
         "              already there)\n"
         "\n"
         "without a display, a window cannot open: kickabout says so and exits with status 2\n"
         "(--headless runs without one).\n";
}

// `error` must not be null; it is written only on failure. A repeated option overwrites the
// earlier value, and --help does not end the parse, so a bad word after it is still an error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value, so the loop's own step then passes over it. The next word is taken
    // whatever it looks like, which lets "-5" reach the range checks.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        *error = a + " needs " + what;
        return nullptr;
      }
      return &args[++i];
    };
    // `a` still refers to the option's word although value() has moved `i` on, so the message
    // names both. Returning nullopt lets a branch report and leave in one statement.
    auto bad = [&](const std::string& v) {
      *error = "bad value for " + a + ": \"" + v + "\"";
      return std::nullopt;
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--no-vsync") {
      o.vsync = false;
    } else if (a == "--print-frames") {
      o.printFrames = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--fps") {
      auto* v = value("a number");
      if (!v) return std::nullopt;
      if (!ParseNumber(*v, o.fps) || o.fps < kMinFps || o.fps > 1000) return bad(*v);
    } else if (a == "--frames") {
      auto* v = value("a number");
      if (!v) return std::nullopt;
      // Parsed into a plain local because the field is an optional: 0 is a given value there,
      // distinct from no limit given.
      long n = 0;
      if (!ParseNumber(*v, n) || n < 0) return bad(*v);
      o.frames = n;
    } else if (a == "--print-cpu-from") {
      auto* v = value("a number");
      if (!v) return std::nullopt;
      double s = 0;
      // The sign test alone would let NaN through; ParseNumber has already refused it.
      if (!ParseNumber(*v, s) || s < 0) return bad(*v);
      o.printCpuFrom = s;
    } else if (a == "--seconds") {
      auto* v = value("a number");
      if (!v) return std::nullopt;
      double s = 0;
      if (!ParseNumber(*v, s) || s < 0) return bad(*v);
      o.seconds = s;
    } else if (a == "--seed") {
      auto* v = value("a number");
      if (!v) return std::nullopt;
      // Unsigned, so "-1" is refused rather than wrapped. 0 is a seed like others, since
      // MakeConfig asks whether the option was given, not what it holds.
      std::uint64_t s = 0;
      if (!ParseNumber(*v, s)) return bad(*v);
      o.seed = s;
    } else if (a == "--window") {
      auto* v = value("WIDTHxHEIGHT");
      if (!v) return std::nullopt;
      // Splits at the first 'x': "1280x720" gives "1280" and "720", while "800x600x2" leaves
      // "600x2", which ParseNumber refuses.
      const auto x = v->find('x');
      if (x == std::string::npos || !ParseNumber(v->substr(0, x), o.width) || !ParseNumber(v->substr(x + 1), o.height) ||
          o.width < 64 || o.height < 64 || o.width > 8192 || o.height > 8192)
        return bad(*v);
      // Run sizes a headless back end only when this is set; the default 1280x720 in `o` would
      // otherwise pass for a request.
      o.windowGiven = true;
    } else if (a == "--scene" || a == "--prefs" || a == "--assets" || a == "--script" || a == "--screenshot-dir") {
      auto* v = value("a value");
      if (!v) return std::nullopt;
      // An empty script name would quietly run the game instead of a script.
      if (a == "--script" && v->empty()) return bad(*v);
      // The last arm takes whatever is left, so a name added to the condition above needs its own
      // arm here or it lands in screenshotDir.
      if (a == "--scene") o.scene = *v;
      else if (a == "--prefs") o.prefs = *v;
      else if (a == "--assets") o.assets = *v;
      else if (a == "--script") o.script = *v;
      else o.screenshotDir = *v;
    } else {
      *error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace kick
