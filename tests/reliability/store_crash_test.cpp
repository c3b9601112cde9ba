// The preference store under real crashes and real disk trouble: a writer
// killed at random moments, a folder that cannot be written and a full disk.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/register.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "tests/support/test_engine.h"

namespace {

namespace fs = std::filesystem;
using kick::PrefStore;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Temps(const fs::path& folder) {
  std::vector<std::string> temps;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) temps.push_back(name);
  }
  return temps;
}

// What the killed writer's loop can have left: counters a, b and a float v that
// it raises in that order, one complete file per change.
struct Counters {
  std::int64_t a = 0, b = 0;
  double v = 0;
};

// The store's bytes as a whole file with exactly the writer's keys, or a reason.
std::string ReadWhole(const fs::path& file, Counters* out) {
  const std::string bytes = ReadBytes(file);
  const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
  if (doc.is_discarded()) return "not a whole JSON file: " + bytes;
  if (!doc.is_object() || doc.value("version", 0) != 1 || !doc.contains("values")) return "wrong shape: " + bytes;
  const nlohmann::json& values = doc["values"];
  if (values.size() != 3 || !values.contains("a") || !values.contains("b") || !values.contains("v") ||
      !values["a"].is_number_integer() || !values["b"].is_number_integer() || !values["v"].is_number_float()) {
    return "keys or their kinds lost: " + bytes;
  }
  *out = {values["a"].get<std::int64_t>(), values["b"].get<std::int64_t>(), values["v"].get<double>()};
  return {};
}

// The child's loop: each change is one complete write of the store. It says
// when the loop is under way, so every kill lands among the writes.
[[noreturn]] void WriteForever(const fs::path& file, int ready) {
  PrefStore store(file, {});
  bool told = false;
  for (std::int32_t n = store.GetInt("a", 0) + 1;; ++n) {
    store.SetInt("a", n);
    store.SetInt("b", n);
    store.SetFloat("v", static_cast<float>(n) * 0.5f);
    if (!told) {
      const char byte = 1;
      (void)!::write(ready, &byte, 1);
      told = true;
    }
  }
}

TEST(StoreKilledMidWrite, AlwaysReadsBackWholeWithTheOldOrTheNewValueOfEveryKey) {
  kick::test::ScratchDir dir;
  const fs::path file = dir.path() / "prefs.json";
  {
    PrefStore seed(file, {});
    seed.SetInt("a", 0);
    seed.SetInt("b", 0);
    seed.SetFloat("v", 0.0f);
  }
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  Counters last;
  int kills = 0, temps_left = 0;
  constexpr int kKills = 120;
  for (int i = 0; i < kKills; ++i) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      WriteForever(file, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer died before its first round";
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delay_us(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ++kills;
    if (!Temps(dir.path()).empty()) ++temps_left;

    Counters now;
    const std::string why = ReadWhole(file, &now);
    ASSERT_EQ(why, "") << "after kill " << kills;
    // Every key holds the value before this run or one the writer set, in order.
    ASSERT_GE(now.a, last.a);
    ASSERT_GE(now.b, last.b);
    ASSERT_GE(now.v, last.v);
    ASSERT_TRUE(now.a == now.b || now.a == now.b + 1) << now.a << " " << now.b;
    const double half_b = static_cast<double>(now.b) * 0.5;
    if (now.a == now.b + 1) {
      ASSERT_EQ(now.v, half_b);
    } else {
      ASSERT_TRUE(now.v == half_b || now.v == half_b - 0.5) << now.v;
    }
    last = now;

    // The next start takes the same values and leaves no temporary file.
    std::vector<std::string> log;
    PrefStore next(file, [&log](std::string_view line) { log.emplace_back(line); });
    ASSERT_EQ(next.GetInt("a", -1), now.a);
    ASSERT_EQ(next.GetFloat("v", -1.0f), static_cast<float>(now.v));
    ASSERT_TRUE(Temps(dir.path()).empty()) << Temps(dir.path())[0];
    for (const std::string& line : log) ASSERT_EQ(line.find("corrupt"), std::string::npos) << line;
  }
  EXPECT_EQ(kills, kKills);
  EXPECT_GT(last.a, 0) << "the writers got some writes done";
  std::printf("kills: %d, of which left a temporary file: %d, writes survived: a=%lld\n", kills, temps_left,
              static_cast<long long>(last.a));
}

// ------------------------------------------------------------------ a folder that cannot be written

// Runs `body` in a child process of its own (mounts and a dropped uid stay
// there) and returns what it reports: empty when all went well.
std::string InChild(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("threw: ") + e.what();
    }
    (void)!::write(pipe_fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died: status " + std::to_string(status) + " " + report;
  return report;
}

// A tmpfs of `bytes` at `folder`, in a mount namespace of this (child) process
// only. False where the machine does not allow it.
bool PrivateTmpfs(const fs::path& folder, const std::string& bytes) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + bytes;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// The game on a store it cannot write: it starts, plays a scene, the choices
// made live on in memory and the trouble is one log line naming the file.
std::string PlayOn(const fs::path& file) {
  kick::EngineConfig config = kick::test::QuietConfig(kick::test::BuiltAssets());
  config.prefsFile = file;
  const std::string before = ReadBytes(file);
  kick::Engine engine(config);
  kick::RegisterGameComponents(engine.registry());
  if (!engine.LoadSceneNow("Menu")) return "the menu did not load";
  if (engine.prefs().GetInt("selectTeam", 0) != 3) return "the old value was not read";
  for (int round = 1; round <= 5; ++round) {
    engine.prefs().SetInt("selectTeam", round);
    engine.prefs().SetFloat("GameVolume", 0.125f * static_cast<float>(round));
    kick::test::RunFrames(engine, 10);
  }
  if (engine.prefs().GetInt("selectTeam", 0) != 5 || engine.prefs().GetFloat("GameVolume", 0) != 0.625f) {
    return "values were lost from memory";
  }
  int about_file = 0;
  for (const std::string& line : engine.log().lines()) {
    if (line.find(file.string()) != std::string::npos) ++about_file;
  }
  if (about_file != 1) return "expected one log line about the store, got " + std::to_string(about_file);
  if (ReadBytes(file) != before) return "the last whole store on disk changed";
  if (!Temps(file.parent_path()).empty()) return "a temporary file was left: " + Temps(file.parent_path())[0];
  return {};
}

void SeedStore(const fs::path& file) { PrefStore(file, {}).SetInt("selectTeam", 3); }

TEST(StoreOnTroubledDisk, AReadOnlyFolderLeavesTheGameRunningWithItsValuesInMemory) {
  kick::test::ScratchDir dir;
  const fs::path folder = dir.path() / "store";
  fs::create_directory(folder);
  const fs::path file = folder / "prefs.json";
  const std::string report = InChild([&]() -> std::string {
    if (PrivateTmpfs(folder, "1m")) {
      SeedStore(file);
      if (::mount("tmpfs", folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return "no remount";
    } else {
      // Without mounts, permission bits; root ignores them, so drop to nobody.
      SeedStore(file);
      ::chmod(folder.c_str(), 0555);
      ::chmod(file.c_str(), 0444);
      if (::geteuid() == 0 && ::setuid(65534) != 0) return "cannot drop root";
    }
    return PlayOn(file);
  });
  EXPECT_EQ(report, "");
  ::chmod(folder.c_str(), 0755);
}

TEST(StoreOnTroubledDisk, AFullDiskLeavesTheGameRunningWithItsValuesInMemory) {
  kick::test::ScratchDir dir;
  const fs::path folder = dir.path() / "store";
  fs::create_directory(folder);
  const fs::path file = folder / "prefs.json";
  const std::string report = InChild([&]() -> std::string {
    SeedStore(file);
    if (PrivateTmpfs(folder, "64k")) {
      SeedStore(file);
      // Fill what is left, so the next write finds no room.
      std::ofstream filler(folder / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    } else {
      // No tmpfs allowed: the file size limit fails the writes the same way.
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit cap{};
      ::getrlimit(RLIMIT_FSIZE, &cap);
      cap.rlim_cur = 16;
      ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    return PlayOn(file);
  });
  EXPECT_EQ(report, "");
}

}  // namespace
