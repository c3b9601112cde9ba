#pragma once
/// The command line of the kickabout executable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kick {

struct Options {
  bool headless = false;
  int fps = 60;
  std::optional<long> frames;
  std::optional<double> seconds;
  std::string scene = "Menu";
  std::string prefs;   // empty: the default store
  std::string assets;  // empty: next to the executable
  std::string script;
  std::string screenshotDir;
  std::optional<std::uint64_t> seed;
  bool fullscreen = false;
  /// A window whose present does not wait for the display; the loop then
  /// waits out the display's refresh itself.
  bool vsync = true;
  /// Prints the frames drawn and the seconds they covered when the loop ends.
  bool printFrames = false;
  /// Prints the CPU seconds the process took from S seconds of frame time to
  /// the end of the loop, over the real seconds that took (the steady cost of a
  /// screen, without start-up and exit).
  std::optional<double> printCpuFrom;
  /// Window size in pixels; headless runs draw 1920x1080 unless --window is given,
  /// so scripts can look at the game on any screen shape.
  int width = 1280, height = 720;
  bool windowGiven = false;
  bool help = false;
};

/// Parses argv; on a bad command line returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
const char* UsageText();

}  // namespace kick
