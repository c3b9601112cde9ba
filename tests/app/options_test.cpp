// The command line of the kickabout executable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace kick {
namespace {

// ASSERT_TRUE ends the test before an empty result is dereferenced, and prints the reason.
TEST(Options, DefaultsOpenTheMenuInAWindow) {
  std::string error;
  const auto o = ParseOptions({}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->headless);
  EXPECT_EQ(o->scene, "Menu");
  EXPECT_EQ(o->fps, 60);
  EXPECT_EQ(o->width, 1280);
  EXPECT_EQ(o->height, 720);
  EXPECT_FALSE(o->frames);
  // Not given, the value is empty rather than zero.
  EXPECT_FALSE(o->seconds);
  EXPECT_TRUE(o->vsync);
  EXPECT_FALSE(o->printFrames);
}

// The values differ from the defaults pinned above (30 against 60 fps, 2340x1080 against
// 1280x720), so an option that is accepted but dropped fails here. The scene name holds a space
// and is still one argument.
TEST(Options, EveryOptionLandsInItsField) {
  std::string error;
  const auto o = ParseOptions({"--headless", "--fps", "30", "--frames", "100", "--seconds", "2.5", "--scene",
                               "Team Selection", "--prefs", "p.json", "--assets", "a", "--script", "s.script",
                               "--screenshot-dir", "shots", "--seed", "7", "--fullscreen", "--window", "2340x1080",
                               "--no-vsync", "--print-frames", "--print-cpu-from", "6.5"},
                              &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->fps, 30);
  EXPECT_EQ(o->frames, 100);
  EXPECT_DOUBLE_EQ(*o->seconds, 2.5);
  EXPECT_EQ(o->scene, "Team Selection");
  EXPECT_EQ(o->prefs, "p.json");
  EXPECT_EQ(o->assets, "a");
  EXPECT_EQ(o->script, "s.script");
  EXPECT_EQ(o->screenshotDir, "shots");
  EXPECT_EQ(o->seed, 7u);
  EXPECT_TRUE(o->fullscreen);
  EXPECT_EQ(o->width, 2340);
  EXPECT_EQ(o->height, 1080);
  EXPECT_TRUE(o->windowGiven);
  EXPECT_FALSE(o->vsync);
  EXPECT_TRUE(o->printFrames);
  EXPECT_DOUBLE_EQ(*o->printCpuFrom, 6.5);
}

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // The rows cover values out of range, malformed, missing or empty, and an unknown option. "nan"
  // can parse as a number yet fails every ordered comparison, 1e999 is beyond the range of a
  // double, and -3 would wrap round if converted to an unsigned seed. The last two window sizes
  // are one too large and one too small.
  const Case cases[] = {
      {{"--fps", "0"}, "--fps"},
      {{"--fps", "3"}, "--fps"},  // slower than one frame's physics steps cover
      {{"--fps", "fast"}, "--fps"},
      {{"--frames", "-1"}, "--frames"},
      {{"--seconds", "nan"}, "--seconds"},
      {{"--seconds", "1e999"}, "--seconds"},
      {{"--window", "1280"}, "--window"},
      {{"--window", "100000x100"}, "--window"},
      {{"--window", "10x10"}, "--window"},
      {{"--seed", "-3"}, "--seed"},
      {{"--print-cpu-from", "-1"}, "--print-cpu-from"},
      {{"--scene"}, "--scene"},
      {{"--script", ""}, "--script"},
      {{"--turbo"}, "--turbo"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case keeps an earlier message from satisfying a later check.
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, &error)) << c.args[0];
    // The message must name the option at fault, so a refusal for some other reason does not pass.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(Options, TheHelpNamesEveryOptionAndTheWindowKeys) {
  const std::string help = UsageText();
  // Every option the parser takes is in the help, with a value where it needs one.
  const std::vector<std::vector<std::string>> options = {
      {"--headless"}, {"--fps", "30"}, {"--frames", "1"}, {"--seconds", "1"}, {"--scene", "Game"},
      {"--script", "s"}, {"--screenshot-dir", "d"}, {"--prefs", "p"}, {"--assets", "a"}, {"--seed", "1"},
      {"--fullscreen"}, {"--window", "640x480"}, {"--no-vsync"}, {"--print-frames"}, {"--print-cpu-from", "2"}, {"--help"},
  };
  // The list is kept by hand: a new option is checked only once it has a row here.
  for (const auto& args : options) {
    std::string error;
    EXPECT_TRUE(ParseOptions(args, &error)) << args[0] << ": " << error;
    // The spaces around the name match a whole entry: "--frames" is not found inside
    // "--print-frames", nor a name inside a longer one that begins with it.
    EXPECT_NE(help.find("  " + args[0] + " "), std::string::npos) << args[0] << " is not in the help";
  }
  // F12 says where its pictures go.
  const auto f12 = help.find("\n  F12 ");
  // Going on without a match would make substr throw, as npos lies past the end of the text.
  ASSERT_NE(f12, std::string::npos);
  // Cuts out the F12 entry up to the next blank line, or to the end if there is none. Searching
  // the whole help would prove nothing for "--screenshot-dir", which has an entry of its own.
  const std::string f12Text = help.substr(f12, help.find("\n\n", f12) - f12);
  for (const char* part : {"screenshot", "kickabout-N.png", "--screenshot-dir", "current folder"})
    EXPECT_NE(f12Text.find(part), std::string::npos) << part << " in: " << f12Text;
  EXPECT_NE(help.find("F11"), std::string::npos);
  EXPECT_NE(help.find("--headless runs without"), std::string::npos) << "what to do without a display";
}

}  // namespace
}  // namespace kick
