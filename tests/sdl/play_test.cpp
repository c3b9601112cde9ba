// The ./play script, run on a copy of itself beside stand-ins for the package
// check, cmake and the game: quiet when the build works, the whole build output
// when it does not.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_engine.h"

namespace kick {
namespace {

namespace fs = std::filesystem;

/// A path quoted for /bin/sh.
std::string Quoted(const fs::path& p) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Sets the mode to exactly rwxr-x---, whatever it was before. Without the execute bit the shell
// could not start these scripts by their path.
void Executable(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
}

// A file that cannot be opened reads as empty, so a missing log shows up as a failed search for
// its text.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Talks a lot, as the real one does, and fails the step named in FAKE_FAIL.
// The build step makes the game when it is not there yet.
const char* kFakeCmake = R"(#!/bin/sh
if [ "$1" = "--build" ]; then step=build; else step=configure; fi
echo "-- cmake $step: $*"
echo "a warning from the $step" >&2
if [ "$FAKE_FAIL" = "$step" ]; then echo "error: the $step broke"; exit 1; fi
if [ "$step" = build ] && [ ! -e build/kickabout ]; then
  printf '#!/bin/sh\necho "game: $*"\n' > build/kickabout
  chmod +x build/kickabout
fi
exit 0
)";

// The status stays -1 when the shell could not be started or did not exit normally, which no
// expected exit code equals.
struct PlayRun {
  std::string output;  // stdout and stderr together
  int status = -1;
};

// Each test gets a fresh scratch folder laid out as a checkout: the real play script at its top, a
// setup-deps that just succeeds, and the fake cmake in bin. A game "built" in one test is
// therefore not there in the next.
class PlayScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(KICKABOUT_SOURCE_DIR) / "play", dir.path() / "play");
    Executable(dir.path() / "play");
    Executable(dir.Write("scripts/setup-deps", "#!/bin/sh\nexit 0\n"));
    Executable(dir.Write("bin/cmake", kFakeCmake));
  }
  // Puts a game in place that prints its arguments after "game: ". The fake cmake leaves an
  // existing build/kickabout alone, so this is the one that runs.
  void GameBuiltBefore() {
    Executable(dir.Write("build/kickabout", "#!/bin/sh\necho \"game: $*\"\n"));
  }
  // `fail` is the step the fake cmake should break, or empty for none; it goes into the command
  // unquoted, so it must be a plain word. The scratch bin comes first in PATH so that the fake is
  // found before a real cmake, and KICKABOUT_BUILD_DIR is unset so that the caller's environment
  // cannot move the build.
  PlayRun Play(const std::string& fail = "") {
    const std::string command = "env -u KICKABOUT_BUILD_DIR FAKE_FAIL=" + fail + " PATH=" +
                                Quoted(dir.path() / "bin") + ":\"$PATH\" " + Quoted(dir.path() / "play") +
                                " --scene Game 2>&1";
    PlayRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    // pclose gives a wait status, not the exit code: an exit with 1 usually arrives as 256, so it
    // has to be unpacked.
    const int w = pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
  }
  test::ScratchDir dir;
};

TEST_F(PlayScript, ABuildThatWorksSaysNothingAndTheGameGetsTheArguments) {
  GameBuiltBefore();
  const PlayRun r = Play();
  EXPECT_EQ(r.status, 0);
  // Compared whole, so a single stray line from play or the build fails the test.
  EXPECT_EQ(r.output, "game: --scene Game\n");
  EXPECT_NE(ReadAll(dir.path() / "build/play-build.log").find("a warning from the build"), std::string::npos)
      << "the output is kept all the same";
}

TEST_F(PlayScript, TheFirstBuildSaysWhyItTakesAWhile) {
  const PlayRun r = Play();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "play: building the game (the first time takes about a minute)\ngame: --scene Game\n");
}

TEST_F(PlayScript, PicturesLandWhereItWasStartedAndNeverInTheCheckout) {
  // This game reports the picture folder it was handed and its working folder. pwd -P resolves
  // links, which is why the expected paths below go through fs::canonical.
  Executable(dir.Write("build/kickabout", "#!/bin/sh\necho \"shots: $KICKABOUT_SCREENSHOT_DIR in: $(pwd -P)\"\n"));
  const test::ScratchDir elsewhere;  // beside the checkout, not in it
  const fs::path outside = elsewhere.path() / "here";
  fs::create_directories(outside);
  const fs::path home = elsewhere.path() / "home";
  fs::create_directories(home);
  auto run = [&](const fs::path& from) {
    // Unlike Play, this picks the starting folder and a bare HOME, and drops any screenshot folder
    // set by the caller, so the one printed is play's own choice.
    const std::string command = "cd " + Quoted(from) + " && env -u KICKABOUT_BUILD_DIR -u KICKABOUT_SCREENSHOT_DIR HOME=" +
                                Quoted(home) + " PATH=" + Quoted(dir.path() / "bin") + ":\"$PATH\" " +
                                Quoted(dir.path() / "play") + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
  };
  const std::string there = fs::canonical(outside).string();
  EXPECT_EQ(run(outside), "shots: " + there + " in: " + there + "\n")
      << "the game runs in the folder it was started from, and its pictures go there";
  const std::string pictures = (fs::canonical(home) / "Pictures").string();
  // Started inside the checkout (xdg-user-dir, where installed, may name
  // another pictures folder; this home has none configured).
  const std::string inside = run(dir.path() / "scripts");
  EXPECT_EQ(inside, "shots: " + pictures + " in: " + fs::canonical(dir.path() / "scripts").string() + "\n");
  // The home was made empty, so the folder appeared during the run.
  EXPECT_TRUE(fs::is_directory(home / "Pictures"));
}

TEST_F(PlayScript, AFailingBuildShowsAllItsOutputAndDoesNotStartTheGame) {
  struct Case {
    const char* fail;
    const char* mustShow;
  };
  const Case cases[] = {
      {"configure", "error: the configure broke"},
      {"build", "error: the build broke"},
  };
  for (const Case& c : cases) {
    // With a runnable game already there, the missing "game:" line below shows that play stopped,
    // not that it had nothing to start.
    GameBuiltBefore();
    const PlayRun r = Play(c.fail);
    EXPECT_EQ(r.status, 1) << c.fail;
    EXPECT_NE(r.output.find(c.mustShow), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(std::string("a warning from the ") + c.fail), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("play: the build failed"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("game:"), std::string::npos) << c.fail << ": the old game must not run";
  }
  // The fake announces each step as "-- cmake build: ..." or "-- cmake configure: ...", so the
  // missing text means the build step was never called.
  EXPECT_EQ(Play("configure").output.find("cmake build"), std::string::npos) << "a failed configure is not built";
}

}  // namespace
}  // namespace kick
