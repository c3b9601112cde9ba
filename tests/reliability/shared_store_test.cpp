// Two copies of the game on one preference store (two windows, a window and a
// headless run): neither loses the other's choices, whatever order they save
// in; a store full of other keys still takes the game's; nothing planted in
// the store's folder sends a write elsewhere.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/prefs_format.h"
#include "tests/support/test_engine.h"

namespace kick::test {
namespace {

namespace fs = std::filesystem;

std::string StoreBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SharedStore, TwoEnginesInOneProcessKeepEachOthersChoices) {
  ScratchDir dir;
  EngineConfig config = QuietConfig(BuiltAssets());
  config.prefsFile = dir.path() / "prefs.json";
  Engine window(config);
  Engine headless(config);
  window.prefs().SetFloat("GameVolume", 0.25f);
  headless.prefs().SetInt("selectTeam", 2);
  window.prefs().SetInt("selectSkin", 3);
  headless.prefs().SetFloat("GameVolume", 0.75f);
  window.prefs().SetInt("selectSkin", 4);

  PrefStore reopened(config.prefsFile, {});
  EXPECT_EQ(reopened.GetFloat("GameVolume", 0), 0.75f) << "the later choice of the volume wins";
  EXPECT_EQ(reopened.GetInt("selectTeam", 0), 2) << "the window's saves kept the headless run's team";
  EXPECT_EQ(reopened.GetInt("selectSkin", 0), 4);
  EXPECT_EQ(window.prefs().GetInt("selectTeam", 0), 2) << "a save brings the other side's choices in";
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"prefs.json"}) << "no lock or temporary file stays";
  EXPECT_TRUE(window.log().lines().empty() && headless.log().lines().empty());
}

// Two processes saving as fast as they can, each its own keys and one shared:
// every key of both is in the store at the end.
TEST(SharedStore, TwoProcessesSavingAtOnceLoseNothing) {
  ScratchDir dir;
  const fs::path file = dir.path() / "prefs.json";
  constexpr int kKeys = 150;
  std::vector<pid_t> children;
  for (int side = 0; side < 2; ++side) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PrefStore store(file, {});
      for (int k = 0; k < kKeys; ++k) {
        store.SetInt("side" + std::to_string(side) + "-" + std::to_string(k), k);
        store.SetInt("shared", side * 1000 + k);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  PrefStore store(file, {});
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(store.GetInt("side" + std::to_string(side) + "-" + std::to_string(k), -1), k) << side << " " << k;
  const int shared = store.GetInt("shared", -1);
  EXPECT_TRUE(shared == kKeys - 1 || shared == 1000 + kKeys - 1) << shared;
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"prefs.json"});
}

// Another copy of the game, or the player, put 40,000 keys in the store: the
// game's own choices still save, and a store at its size limit takes every
// change of the keys it holds while a new key waits in memory, said once.
TEST(SharedStore, AStoreFullOfOtherKeysStillTakesTheGamesChoices) {
  ScratchDir dir;
  const fs::path file = dir.path() / "prefs.json";
  prefs_format::Values junk;
  for (int k = 0; k < 40000; ++k) junk.emplace("someone-else-" + std::to_string(k), 0.5f);
  std::ofstream(file, std::ios::binary) << prefs_format::Serialize(junk);

  std::vector<std::string> log;
  PrefStore store(file, [&](std::string_view line) { log.emplace_back(line); });
  store.SetInt("selectTeam", 3);
  store.SetFloat("GameVolume", 0.5f);
  EXPECT_TRUE(log.empty());

  // Fill it to the reader's limit with keys of the other side's.
  int added = 0;
  while (log.empty() && added < 100000) store.SetInt(std::string(200, 'k') + std::to_string(added++), 1);
  ASSERT_EQ(log.size(), 1u) << "the full store is said once";
  EXPECT_NE(log[0].find("full"), std::string::npos) << log[0];
  EXPECT_LE(fs::file_size(file), prefs_format::kMaxStoreBytes);
  store.SetInt("selectTeam", 123456789);
  store.SetFloat("GameVolume", 0.123456789f);
  EXPECT_EQ(log.size(), 1u);

  PrefStore reopened(file, {});
  EXPECT_EQ(reopened.GetInt("selectTeam", 0), 123456789);
  EXPECT_EQ(reopened.GetFloat("GameVolume", 0), 0.123456789f);
  EXPECT_EQ(reopened.GetFloat("someone-else-39999", 0), 0.5f);
}

// Links planted at every name the store writes beside itself (its temporary
// files and its lock) point at a file that must stay untouched. (ctest runs
// each test in a process of its own, so this one's first temporary names are
// the planted ones.)
TEST(SharedStore, LinksPlantedBesideTheStoreAreNeverFollowed) {
  ScratchDir dir;
  const fs::path victim = dir.Write("victim.txt", "keep me");
  const fs::path folder = dir.path() / "store";
  fs::create_directories(folder);
  const fs::path file = folder / "prefs.json";
  for (int n = 0; n < 50; ++n)
    fs::create_symlink(victim, folder / prefs_format::TempName(file, static_cast<std::uint64_t>(::getpid()), n));
  fs::create_symlink(victim, prefs_format::LockFile(file));

  std::vector<std::string> log;
  {
    PrefStore store(file, [&](std::string_view line) { log.emplace_back(line); });
    store.SetInt("selectTeam", 5);
  }
  EXPECT_EQ(StoreBytes(victim), "keep me");
  EXPECT_EQ(PrefStore(file, {}).GetInt("selectTeam", 0), 5) << (log.empty() ? "" : log.front());
  EXPECT_TRUE(fs::is_symlink(prefs_format::LockFile(file))) << "a lock it cannot take is let be";
}

// The pid in a temporary file's name now belongs to another program: no
// write of this game is behind it, and the next start removes it.
TEST(SharedStore, ATemporaryFileOfAReusedProcessIdIsRemoved) {
  if (!fs::exists("/proc/self/exe")) GTEST_SKIP() << "no /proc to tell which program a process runs";
  ScratchDir dir;
  const fs::path file = dir.path() / "prefs.json";
  PrefStore(file, {}).SetInt("selectTeam", 2);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until the exec is through, the child is still this program.
  for (int i = 0; i < 500 && fs::read_symlink("/proc/" + std::to_string(other) + "/exe") == fs::read_symlink("/proc/self/exe"); ++i)
    ::usleep(2000);
  const fs::path temp = dir.path() / prefs_format::TempName(file, static_cast<std::uint64_t>(other), 0);
  std::ofstream(temp, std::ios::binary) << "{\"version\": 1, \"val";

  PrefStore store(file, {});
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(store.GetInt("selectTeam", 0), 2);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

TEST(SharedStore, AStoreWithALongNameIsSavedAndRead) {
  ScratchDir dir;
  const fs::path file = dir.path() / (std::string(240, 'p') + ".json");
  {
    std::vector<std::string> log;
    PrefStore store(file, [&](std::string_view line) { log.emplace_back(line); });
    store.SetInt("selectTeam", 6);
    EXPECT_TRUE(log.empty()) << log.front();
  }
  EXPECT_EQ(PrefStore(file, {}).GetInt("selectTeam", 0), 6);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{file.filename().string()});
}

}  // namespace
}  // namespace kick::test
