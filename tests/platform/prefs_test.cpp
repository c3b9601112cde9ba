#include "platform/prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#define KICK_TEST_POSIX 1
#else
#define KICK_TEST_POSIX 0
#endif

namespace {

namespace fs = std::filesystem;
using kick::PrefStore;

// A fresh folder per test, so no test ever sees a real player's store or
// another test's leftovers.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("kickabout-prefs-") + info->test_suite_name() + "-" + info->name();
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
#if KICK_TEST_POSIX
    name += "-" + std::to_string(::getpid());
#endif
    for (int attempt = 0;; ++attempt) {
      path_ = fs::temp_directory_path() / (name + "-" + std::to_string(attempt));
      if (fs::create_directory(path_)) break;
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct LogLines {
  std::vector<std::string> lines;
  PrefStore::LogFn Fn() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << file;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets or unsets an environment variable for one test and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }

 private:
  void Set(const char* value) {
#if KICK_TEST_POSIX
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#else
    _putenv_s(name_.c_str(), value != nullptr ? value : "");
#endif
  }
  std::string name_;
  std::optional<std::string> old_;
};

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// ------------------------------------------------------------------ round trip

TEST(PrefStoreRoundTrip, ValuesAndTheirTypesSurviveARestart) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  const std::vector<std::pair<std::string, std::int32_t>> ints = {
      {"selectTeam", 3},
      {"selectTeamAI", 1},
      {"lowest", std::numeric_limits<std::int32_t>::min()},
      {"highest", std::numeric_limits<std::int32_t>::max()},
  };
  const std::vector<std::pair<std::string, float>> floats = {
      {"GameVolume", 0.75f}, {"whole", 1.0f},      {"tenth", 0.1f},         {"negativeZero", -0.0f},
      {"big", FLT_MAX},      {"tiny", FLT_TRUE_MIN}, {"third", 1.0f / 3.0f},
  };
  LogLines log;
  {
    PrefStore store(file, log.Fn());
    for (const auto& [key, value] : ints) store.SetInt(key, value);
    for (const auto& [key, value] : floats) store.SetFloat(key, value);
  }

  PrefStore reopened(file, log.Fn());
  for (const auto& [key, value] : ints) EXPECT_EQ(reopened.GetInt(key, -7), value) << key;
  for (const auto& [key, value] : floats) EXPECT_EQ(Bits(reopened.GetFloat(key, -7.0f)), Bits(value)) << key;
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();

  // The file stays readable by a person, and the number kind carries the type.
  const auto doc = nlohmann::json::parse(ReadBytes(file));
  EXPECT_EQ(doc.at("version"), 1);
  EXPECT_TRUE(doc.at("values").at("selectTeam").is_number_integer());
  EXPECT_TRUE(doc.at("values").at("whole").is_number_float());
  EXPECT_NE(ReadBytes(file).find("0.1,"), std::string::npos) << "floats are written in their shortest form";
}

TEST(PrefStoreRoundTrip, AbsentKeysAndTypeMismatchesGiveTheFallback) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  {
    PrefStore store(file, {});
    store.SetInt("selectTeam", 4);
    store.SetFloat("GameVolume", 1.0f);
  }
  PrefStore store(file, {});
  struct Case {
    const char* key;
    bool present;
  };
  for (const Case& c : {Case{"selectTeam", true}, Case{"GameVolume", true}, Case{"neverSet", false}}) {
    EXPECT_EQ(store.HasKey(c.key), c.present) << c.key;
  }
  EXPECT_EQ(store.GetInt("neverSet", 9), 9);
  EXPECT_EQ(store.GetFloat("neverSet", 0.5f), 0.5f);
  EXPECT_EQ(store.GetFloat("selectTeam", 0.5f), 0.5f) << "an int is not a float";
  EXPECT_EQ(store.GetInt("GameVolume", 9), 9) << "a float, even a whole one, is not an int";
}

TEST(PrefStoreRoundTrip, OutOfRangeAndNonNumberEntriesAreSkippedAlone) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  WriteBytes(file, R"({"version": 1, "values": {
      "keep": 5, "keepNegative": -2147483648, "keepFloat": 0.5,
      "tooBig": 2147483648, "tooSmall": -2147483649, "huge": 18446744073709551615,
      "floatTooBig": 1e300, "floatJustTooBig": 3.5e38, "text": "3", "flag": true, "nothing": null, "list": [1], "object": {"a": 1}}})");
  LogLines log;
  {
    PrefStore store(file, log.Fn());
    EXPECT_EQ(store.GetInt("keep", 0), 5);
    EXPECT_EQ(store.GetInt("keepNegative", 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetFloat("keepFloat", 0.0f), 0.5f);
    for (const char* key : {"tooBig", "tooSmall", "huge", "floatTooBig", "floatJustTooBig", "text", "flag", "nothing", "list", "object"}) {
      EXPECT_FALSE(store.HasKey(key)) << key;
    }
    EXPECT_EQ(log.lines.size(), 1u) << "one summary line, not one per entry";
    store.SetInt("selectTeam", 2);
  }
  EXPECT_FALSE(fs::exists(fs::path(file) += ".corrupt-1")) << "a partly odd store is not a corrupt one";
  PrefStore reopened(file, {});
  EXPECT_EQ(reopened.GetInt("keep", 0), 5) << "valid entries survive a rewrite";
  EXPECT_EQ(reopened.GetFloat("keepFloat", 0.0f), 0.5f);
  EXPECT_EQ(reopened.GetInt("selectTeam", 0), 2);
}

TEST(PrefStoreRoundTrip, MemoryOnlyStoreKeepsValuesWithoutAFile) {
  LogLines log;
  PrefStore store({}, log.Fn());
  store.SetInt("selectTeam", 6);
  store.SetFloat("GameVolume", 0.25f);
  EXPECT_TRUE(store.file().empty());
  EXPECT_EQ(store.GetInt("selectTeam", 0), 6);
  EXPECT_EQ(store.GetFloat("GameVolume", 0.0f), 0.25f);
  EXPECT_TRUE(log.lines.empty());
}

TEST(PrefStoreRoundTrip, NonFiniteFloatsAreRefusedAndTheOldValueKept) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  LogLines log;
  PrefStore store(file, log.Fn());
  store.SetFloat("GameVolume", 0.5f);
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    store.SetFloat("GameVolume", bad);
  }
  EXPECT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(store.GetFloat("GameVolume", 0.0f), 0.5f);
  EXPECT_EQ(PrefStore(file, {}).GetFloat("GameVolume", 0.0f), 0.5f);
}

// ------------------------------------------------------------------ atomic write

TEST(PrefStoreAtomicWrite, NewFileIsRenamedOverTheOldAndNoTempIsLeft) {
  TempDir dir;
  const fs::path folder = dir.path() / "not" / "yet" / "there";
  const fs::path file = folder / "prefs.json";
  PrefStore store(file, {});
  store.SetInt("selectTeam", 1);
  ASSERT_TRUE(fs::is_regular_file(file)) << "the missing folder is created";
  const std::string old_bytes = ReadBytes(file);

  // A hard link pins the old inode: if the store were rewritten in place, the
  // link would show the new content too.
  const fs::path pinned = dir.path() / "old-store";
  fs::create_hard_link(file, pinned);
  store.SetInt("selectTeam", 2);

  EXPECT_EQ(ReadBytes(pinned), old_bytes);
  EXPECT_EQ(PrefStore(file, {}).GetInt("selectTeam", 0), 2);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"prefs.json"}) << "no temp file is left behind";
}

#if KICK_TEST_POSIX
// Caps the size of any file this process writes, the way a full disk would,
// and puts the cap back afterwards. SIGXFSZ is ignored meanwhile so the write
// fails with EFBIG instead of killing the test.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old_;
    capped.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &capped) == 0;
    if (!ok_) (void)std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeCap(const FileSizeCap&) = delete;
  FileSizeCap& operator=(const FileSizeCap&) = delete;
  ~FileSizeCap() { Lift(); }
  void Lift() {
    if (!ok_) return;
    (void)::setrlimit(RLIMIT_FSIZE, &old_);
    (void)std::signal(SIGXFSZ, old_handler_);
    ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
  bool ok_ = false;
};

TEST(PrefStoreAtomicWrite, FailedWriteLeavesTheOldStoreAndIsReportedOnceUntilAWriteSucceeds) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  LogLines log;
  PrefStore store(file, log.Fn());
  store.SetInt("selectTeam", 1);
  const std::string old_bytes = ReadBytes(file);
  {
    FileSizeCap cap(8);
    ASSERT_TRUE(cap.ok());
    store.SetInt("selectTeam", 2);
    store.SetFloat("GameVolume", 0.5f);
    cap.Lift();

    EXPECT_EQ(ReadBytes(file), old_bytes);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"prefs.json"}) << "the partial temp file is removed";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
    EXPECT_EQ(store.GetInt("selectTeam", 0), 2) << "memory keeps what was set";
  }

  // Setting an unchanged value must still write, since the disk is behind.
  store.SetInt("selectTeam", 2);
  PrefStore reopened(file, {});
  EXPECT_EQ(reopened.GetInt("selectTeam", 0), 2);
  EXPECT_EQ(reopened.GetFloat("GameVolume", 0.0f), 0.5f) << "choices made while the disk failed are not lost";

  // After a success, a new failure is news again.
  FileSizeCap cap(8);
  ASSERT_TRUE(cap.ok());
  store.SetInt("selectTeam", 3);
  cap.Lift();
  EXPECT_EQ(log.lines.size(), 2u);
}
#endif  // KICK_TEST_POSIX

// ------------------------------------------------------------------ corrupt store

struct Corruption {
  const char* name;
  const char* bytes;
};

class PrefStoreCorrupt : public ::testing::TestWithParam<Corruption> {};

TEST_P(PrefStoreCorrupt, IsReportedMovedAsideAndReplacedByAFreshStore) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  const fs::path earlier = fs::path(file) += ".corrupt-1";
  const fs::path aside = fs::path(file) += ".corrupt-2";
  WriteBytes(earlier, "an earlier casualty");
  WriteBytes(file, GetParam().bytes);

  LogLines log;
  PrefStore store(file, log.Fn());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
  EXPECT_EQ(ReadBytes(earlier), "an earlier casualty") << "an existing name is never overwritten";
  EXPECT_EQ(ReadBytes(aside), GetParam().bytes) << "the damaged bytes are kept as they were";
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(store.HasKey("selectTeam"));
  EXPECT_EQ(store.GetInt("selectTeam", 7), 7);

  store.SetInt("selectTeam", 5);
  LogLines reopen_log;
  PrefStore reopened(file, reopen_log.Fn());
  EXPECT_EQ(reopened.GetInt("selectTeam", 0), 5);
  EXPECT_TRUE(reopen_log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefStoreCorrupt,
    ::testing::Values(Corruption{"Garbage", "\x89PNG\r\n\x1a\n not a store at all"}, Corruption{"Empty", ""},
                      Corruption{"Truncated", R"({"version": 1, "values": {"selectTeam": 3, "Game)"},
                      Corruption{"TopLevelArray", R"([1, 2, 3])"},
                      Corruption{"ValuesNotAnObject", R"({"version": 1, "values": [3]})"},
                      Corruption{"NoVersion", R"({"values": {"selectTeam": 3}})"},
                      Corruption{"UnknownVersion", R"({"version": 2, "values": {"selectTeam": 3}})"}),
    [](const ::testing::TestParamInfo<Corruption>& param_info) { return std::string(param_info.param.name); });

// ------------------------------------------------------------------ unwritable store

struct Unwritable {
  const char* name;
  // Prepares the folder and returns the store path that cannot be written.
  fs::path (*make)(const fs::path& folder);
};

class PrefStoreUnwritable : public ::testing::TestWithParam<Unwritable> {};

// Tests run as root, where permission bits do not stop writes, so these are
// made unwritable by what is at the path rather than by chmod.
TEST_P(PrefStoreUnwritable, IsReportedOnceAndValuesStayInMemory) {
  TempDir dir;
  const fs::path file = GetParam().make(dir.path());
  const std::vector<std::string> before = Names(dir.path());
  std::error_code ec;
  const fs::file_type type_before = fs::symlink_status(file, ec).type();

  LogLines log;
  PrefStore store(file, log.Fn());
  for (std::int32_t team = 1; team <= 4; ++team) {
    store.SetInt("selectTeam", team);
    store.SetFloat("GameVolume", 0.25f * static_cast<float>(team));
  }
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
  EXPECT_EQ(store.GetInt("selectTeam", 0), 4);
  EXPECT_EQ(store.GetFloat("GameVolume", 0.0f), 1.0f);
  EXPECT_EQ(Names(dir.path()), before) << "nothing is created, moved or left behind";
  EXPECT_EQ(fs::symlink_status(file, ec).type(), type_before) << "what was at the path is not replaced";
}

fs::path ParentIsAFile(const fs::path& folder) {
  WriteBytes(folder / "plain-file", "x");
  return folder / "plain-file" / "prefs.json";
}

fs::path PathIsADirectory(const fs::path& folder) {
  fs::create_directory(folder / "prefs.json");
  return folder / "prefs.json";
}

#if KICK_TEST_POSIX
// Pointing the store at a FIFO or a device must not replace it with a file.
fs::path PathIsAFifo(const fs::path& folder) {
  ::mkfifo((folder / "prefs.json").c_str(), 0644);
  return folder / "prefs.json";
}
#endif

const Unwritable kUnwritable[] = {
    {"ParentIsAFile", ParentIsAFile},
    {"PathIsADirectory", PathIsADirectory},
#if KICK_TEST_POSIX
    {"PathIsAFifo", PathIsAFifo},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreUnwritable, ::testing::ValuesIn(kUnwritable),
                         [](const ::testing::TestParamInfo<Unwritable>& param_info) {
                           return std::string(param_info.param.name);
                         });

// ------------------------------------------------------------------ default location

TEST(PrefStoreDefaultFile, EnvironmentVariableWins) {
  TempDir dir;
  const fs::path chosen = dir.path() / "chosen.json";
  ScopedEnv env("KICKABOUT_PREFS", chosen.string().c_str());
  LogLines log;
  EXPECT_EQ(PrefStore::DefaultFile(log.Fn()), chosen);
  EXPECT_TRUE(log.lines.empty());
}

#ifdef __linux__
// SDL puts the folder under $XDG_DATA_HOME on Linux; pointing that at a temp
// folder keeps the real user's data folder out of the test.
TEST(PrefStoreDefaultFile, EmptyOrUnsetVariableFallsBackToSdlPrefFolder) {
  TempDir dir;
  ScopedEnv data_home("XDG_DATA_HOME", dir.path().c_str());
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("KICKABOUT_PREFS", value);
    const fs::path file = PrefStore::DefaultFile({});
    EXPECT_EQ(file.filename(), "prefs.json");
    const fs::path folder = file.parent_path();
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(fs::equivalent(folder.parent_path(), dir.path()) ||
                fs::equivalent(folder.parent_path().parent_path(), dir.path()))
        << folder;
  }
}
#endif

}  // namespace
