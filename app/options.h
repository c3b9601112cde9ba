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
  int width = 1280, height = 720;
  bool help = false;
};

/// Parses argv; on a bad command line returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
const char* UsageText();

}  // namespace kick
