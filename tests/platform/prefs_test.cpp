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
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// 7.038531e-26 is the shortest text of its float, yet read as a double and
// rounded to a float it is the next float up: such a value goes out exact.
TEST(PrefStoreRoundTrip, AFloatWhoseShortestTextRoundsElsewhereThroughADoubleComesBack) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  const float awkward = std::bit_cast<float>(std::uint32_t{0x15ae43fd});
  PrefStore(file, {}).SetFloat("awkward", awkward);
  EXPECT_EQ(Bits(PrefStore(file, {}).GetFloat("awkward", 0)), Bits(awkward)) << ReadBytes(file);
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

TEST(PrefStoreRoundTrip, EntriesInAnyOrderAndMembersBesideThemAreRead) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  // Not the order the game writes, "version" last, and members of some later
  // format around the entries, nested and holding keys of their own.
  WriteBytes(file, R"({"extra": {"values": {"a": 9}, "version": 2}, "values": {
      "zeta": 3, "alpha": 1.5, "\u006d": 4, "skipped": {"zeta": [1, {"alpha": 2}]}, "beta": -1},
      "more": [{"version": 3}], "version": 1})");
  LogLines log;
  PrefStore store(file, log.Fn());
  EXPECT_EQ(store.GetInt("zeta", 0), 3);
  EXPECT_EQ(store.GetFloat("alpha", 0.0f), 1.5f);
  EXPECT_EQ(store.GetInt("m", 0), 4);
  EXPECT_EQ(store.GetInt("beta", 0), -1);
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("skipped"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("ignored 1 entry"), std::string::npos) << log.lines[0];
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
  std::string bytes;
};

// gtest would otherwise print the case as raw bytes.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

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

std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A store whose one entry "a" is `value`; the store itself nests two deep.
std::string StoreWithValue(const std::string& value) { return R"({"version": 1, "values": {"a": )" + value + "}}"; }

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefStoreCorrupt,
    ::testing::Values(Corruption{"Garbage", "\x89PNG\r\n\x1a\n not a store at all"}, Corruption{"Empty", ""},
                      Corruption{"Truncated", R"({"version": 1, "values": {"selectTeam": 3, "Game)"},
                      Corruption{"TopLevelArray", R"([1, 2, 3])"},
                      Corruption{"ValuesNotAnObject", R"({"version": 1, "values": [3]})"},
                      Corruption{"NoVersion", R"({"values": {"selectTeam": 3}})"},
                      Corruption{"UnknownVersion", R"({"version": 2, "values": {"selectTeam": 3}})"},
                      // Numbers beyond a double make the parser throw something
                      // other than a syntax error.
                      Corruption{"FloatBeyondDouble", StoreWithValue("1e999")},
                      Corruption{"NegativeIntegerBeyondDouble", StoreWithValue("-" + std::string(400, '9'))},
                      Corruption{"VersionBeyondDouble", R"({"version": 1e999, "values": {}})"},
                      Corruption{"KeyNotUtf8", "{\"version\": 1, \"values\": {\"\xff\": 1}}"},
                      Corruption{"DeeplyNestedArrays", Nested(200000)},
                      // A key given twice anywhere, however spelt and whatever
                      // either value is, and in any order.
                      Corruption{"KeyTwiceUnderTwoSpellings", R"({"version": 1, "values": {"a": 1, "\u0061": 2}})"},
                      Corruption{"KeyTwiceOnceSkipped", R"({"version": 1, "values": {"a": "x", "a": 1}})"},
                      Corruption{"KeyTwiceOnceSkippedLast", R"({"version": 1, "values": {"a": 1, "a": [2]}})"},
                      Corruption{"KeyTwiceOutOfOrder", R"({"version": 1, "values": {"b": 1, "a": 2, "b": 3}})"},
                      Corruption{"KeyTwiceInsideASkippedEntry", R"({"version": 1, "values": {"b": {"x": 1, "x": 2}}})"},
                      Corruption{"VersionTwice", R"({"version": 1, "values": {}, "version": 1})"},
                      Corruption{"VersionNotAnInteger", R"({"version": 1.0, "values": {}})"},
                      Corruption{"VersionAnObject", R"({"version": {"version": 1}, "values": {}})"},
                      Corruption{"ValuesOnlyNested", R"({"version": 1, "x": {"values": {}}})"},
                      Corruption{"GarbageAfterTheStore", R"({"version": 1, "values": {}} x)"},
                      Corruption{"NulAfterTheStore", std::string("{\"version\": 1, \"values\": {}}\0x", 30)},
                      Corruption{"JustTooDeepInsideAValue", StoreWithValue(Nested(63))}),
    [](const ::testing::TestParamInfo<Corruption>& param_info) { return std::string(param_info.param.name); });

TEST(PrefStoreNesting, DepthUpToTheLimitAndBracketsInsideStringsAreNotCorruption) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  // 64 levels in all; and a key full of brackets, behind an escaped quote,
  // that a careless depth count would take for deep nesting.
  const std::string bracket_key = "\\\"" + std::string(100, '[');
  WriteBytes(file, R"({"version": 1, "values": {"a": )" + Nested(62) + R"(, ")" + bracket_key + R"(": 4}})");
  LogLines log;
  PrefStore store(file, log.Fn());
  EXPECT_EQ(store.GetInt("\"" + std::string(100, '['), 0), 4);
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_EQ(log.lines.size(), 1u) << "the nested entry is skipped alone";
  EXPECT_FALSE(fs::exists(fs::path(file) += ".corrupt-1"));
}

// A logger that throws must not stop the game from starting, nor leave the
// damaged store in place.
TEST(PrefStoreLogging, AThrowingLoggerDoesNotStopTheStart) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  const std::vector<PrefStore::LogFn> loggers = {
      [](std::string_view) { throw std::runtime_error("log is full"); },
      [](std::string_view) { throw 42; },
  };
  for (const auto& logger : loggers) {
    WriteBytes(file, StoreWithValue("1e999"));
    std::optional<PrefStore> store;
    EXPECT_NO_THROW(store.emplace(file, logger));
    ASSERT_TRUE(store.has_value());
    EXPECT_FALSE(fs::exists(file)) << "moved aside";
    store->SetInt("selectTeam", 5);
    EXPECT_EQ(PrefStore(file, {}).GetInt("selectTeam", 0), 5);
    fs::remove(file);
  }
}

// ------------------------------------------------------------------ write limits

// The writer must never produce a file the reader turns away, or every choice
// would reset at the next start.
TEST(PrefStoreWriteLimit, TheLargestStoreTheReaderTakesIsWrittenAndOneByteMoreIsNot) {
  TempDir dir;
  constexpr std::size_t kReaderLimit = 1u << 20;
  const fs::path probe = dir.path() / "probe.json";
  PrefStore(probe, {}).SetInt("k", 1);
  const std::size_t key_length = 1 + kReaderLimit - fs::file_size(probe);

  const fs::path fits = dir.path() / "fits.json";
  LogLines log;
  PrefStore(fits, log.Fn()).SetInt(std::string(key_length, 'k'), 1);
  EXPECT_EQ(fs::file_size(fits), kReaderLimit);
  EXPECT_EQ(PrefStore(fits, log.Fn()).GetInt(std::string(key_length, 'k'), 0), 1);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();

  const fs::path too_big = dir.path() / "too-big.json";
  PrefStore store(too_big, log.Fn());
  store.SetInt(std::string(key_length + 1, 'k'), 1);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_FALSE(fs::exists(too_big)) << "nothing is written rather than a store that cannot be read";
}

struct Oversized {
  const char* name;
  std::vector<std::size_t> key_lengths;
  // How many of those keys still fit on disk.
  std::size_t saved;
};

void PrintTo(const Oversized& c, std::ostream* os) { *os << c.name; }

class PrefStoreOversized : public ::testing::TestWithParam<Oversized> {};

TEST_P(PrefStoreOversized, IsRefusedOnceKeptInMemoryAndTheLastGoodFileStays) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  LogLines log;
  PrefStore store(file, log.Fn());
  store.SetInt("selectTeam", 3);
  const auto& lengths = GetParam().key_lengths;
  const auto key = [](std::size_t i, std::size_t length) { return std::string(length, static_cast<char>('a' + i)); };
  for (std::size_t i = 0; i < lengths.size(); ++i) store.SetInt(key(i, lengths[i]), static_cast<std::int32_t>(i));
  store.SetInt("selectTeam", 4);

  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(file.string()), std::string::npos);
  EXPECT_LT(log.lines[0].size(), 1000u) << "the key is not copied into the log";
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_EQ(store.GetInt(key(i, lengths[i]), -1), static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(store.GetInt("selectTeam", 0), 4);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"prefs.json"}) << "no temp file is left behind";

  LogLines reopen_log;
  PrefStore reopened(file, reopen_log.Fn());
  EXPECT_TRUE(reopen_log.lines.empty()) << "the file on disk is a whole, readable store: " << reopen_log.lines.front();
  EXPECT_EQ(reopened.GetInt("selectTeam", 0), 4) << "a full store still saves the choices it holds";
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_EQ(reopened.HasKey(key(i, lengths[i])), i < GetParam().saved) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreOversized,
                         ::testing::Values(Oversized{"OneLongKey", {std::size_t{1} << 20}, 0},
                                           Oversized{"ManyKeys", {300000, 300000, 300000, 300000}, 3}),
                         [](const ::testing::TestParamInfo<Oversized>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The reader refuses a file with a key that is not UTF-8, so such a key is
// turned away before it gets in.
TEST(PrefStoreWriteLimit, KeysThatAreNotUtf8AreRefusedAndOthersRoundTrip) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  LogLines log;
  PrefStore store(file, log.Fn());
  store.SetInt("selectTeam", 1);
  const std::string before = ReadBytes(file);
  const std::vector<std::string> bad = {"\xff", "cut\xc3", "overlong\xc0\xaf", "surrogate\xed\xa0\x80"};
  for (const std::string& key : bad) {
    store.SetInt(key, 2);
    store.SetFloat(key, 0.5f);
    EXPECT_FALSE(store.HasKey(key)) << key;
  }
  EXPECT_EQ(log.lines.size(), 2 * bad.size());
  EXPECT_EQ(ReadBytes(file), before);

  const std::vector<std::string> good = {"Lautst\xc3\xa4rke", "\xe2\x82\xac", "\xf0\x9f\x8f\x86",
                                         std::string("nul\0inside", 10), "tab\tand\nnewline"};
  for (const std::string& key : good) store.SetInt(key, 7);
  LogLines reopen_log;
  PrefStore reopened(file, reopen_log.Fn());
  for (const std::string& key : good) EXPECT_EQ(reopened.GetInt(key, 0), 7) << key;
  EXPECT_TRUE(reopen_log.lines.empty());
}

// ------------------------------------------------------------------ leftover temporary files

#if KICK_TEST_POSIX
// A child process, killed and reaped when the guard goes.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Reap(SIGKILL); }
  pid_t pid() const { return pid_; }
  // Sends `signal` (0: none) and waits; returns the wait status.
  int Reap(int signal) {
    int status = 0;
    if (pid_ <= 0 || reaped_) return status;
    if (signal != 0) ::kill(pid_, signal);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

std::vector<std::string> TempsIn(const fs::path& folder) {
  std::vector<std::string> temps;
  for (const std::string& name : Names(folder)) {
    if (name.starts_with("prefs.json.tmp-")) temps.push_back(name);
  }
  return temps;
}

// A real crash in the middle of a write: the child may write only a few
// bytes, and the next write kills it (SIGXFSZ), the temp file half written.
TEST(PrefStoreLeftoverTemps, AWriteKilledHalfwayLeavesATempThatTheNextStartRemoves) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  PrefStore(file, {}).SetInt("selectTeam", 3);
  const std::string good = ReadBytes(file);

  for (int crash = 0; crash < 3; ++crash) {
    Child child(::fork());
    ASSERT_GE(child.pid(), 0);
    if (child.pid() == 0) {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      std::signal(SIGXFSZ, SIG_DFL);
      rlimit cap{};
      ::getrlimit(RLIMIT_FSIZE, &cap);
      cap.rlim_cur = 8;
      ::setrlimit(RLIMIT_FSIZE, &cap);
      PrefStore(file, {}).SetInt("selectTeam", 4);
      ::_exit(0);
    }
    const int status = child.Reap(0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the child was meant to die mid-write";
    const std::vector<std::string> temps = TempsIn(dir.path());
    ASSERT_EQ(temps.size(), 1u) << "each start removed the previous crash's leftover; this crash left its own";
    EXPECT_TRUE(temps[0].starts_with("prefs.json.tmp-" + std::to_string(child.pid()) + "-")) << temps[0];
    EXPECT_EQ(ReadBytes(file), good);
  }

  LogLines log;
  PrefStore store(file, log.Fn());
  EXPECT_TRUE(TempsIn(dir.path()).empty());
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"prefs.json"});
  EXPECT_EQ(store.GetInt("selectTeam", 0), 3);
  ASSERT_EQ(log.lines.size(), 1u) << "the clean-up is mentioned in one line";
  EXPECT_NE(log.lines[0].find(file.string()), std::string::npos);
}

TEST(PrefStoreLeftoverTemps, OnlyTheStoresOwnStaleTempsAreRemoved) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  // Above Linux's largest possible pid, so no live process has it.
  const std::string dead = "4194305";
  const std::vector<std::string> stale = {
      "prefs.json.tmp-" + dead + "-0",
      "prefs.json.tmp-" + dead + "-17",
      "prefs.json.tmp-" + std::to_string(::getpid()) + "-3",
      "prefs.json.tmp-99999999999999999999999-1",
  };
  const std::vector<std::string> lookalikes = {
      "prefs.json.tmp-",
      "prefs.json.tmp-" + dead,
      "prefs.json.tmp-" + dead + "-",
      "prefs.json.tmp--1",
      "prefs.json.tmp-+5-1",
      "prefs.json.tmp-x-1",
      "prefs.json.tmp-" + dead + "-1x",
      "prefs.json.tmp-" + dead + "-1-2",
      "prefs.json.tmp-" + dead + "-1.bak",
      "xprefs.json.tmp-" + dead + "-1",
      "other.json.tmp-" + dead + "-1",
      "prefs.jsonxtmp-" + dead + "-1",
      "prefs.json.tmp",
      "prefs.json.corrupt-1",
  };
  for (const std::string& name : stale) WriteBytes(dir.path() / name, "{\"version\": 1, \"val");
  for (const std::string& name : lookalikes) WriteBytes(dir.path() / name, name);
  // Right name, but not something the writer could have left.
  const std::string folder_name = "prefs.json.tmp-" + dead + "-100";
  const std::string link_name = "prefs.json.tmp-" + dead + "-101";
  const std::string oversized_name = "prefs.json.tmp-" + dead + "-102";
  fs::create_directory(dir.path() / folder_name);
  fs::create_symlink(dir.path() / ("other.json.tmp-" + dead + "-1"), dir.path() / link_name);
  WriteBytes(dir.path() / oversized_name, std::string((1u << 20) + 1, ' '));

  LogLines log;
  PrefStore store(file, log.Fn());
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const std::string& name : lookalikes) EXPECT_EQ(ReadBytes(dir.path() / name), name);
  for (const std::string& name : {folder_name, link_name, oversized_name}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / name))) << name;
  }
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("removed 4 "), std::string::npos) << log.lines[0];
}

// Another copy of the game may be in the middle of a write: its temp file is
// not a leftover until that process has gone.
TEST(PrefStoreLeftoverTemps, ALiveWritersTempIsLeftUntilItsProcessHasGone) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  Child writer(::fork());
  ASSERT_GE(writer.pid(), 0);
  if (writer.pid() == 0) {
    for (;;) ::pause();
  }
  const fs::path temp = dir.path() / ("prefs.json.tmp-" + std::to_string(writer.pid()) + "-0");
  WriteBytes(temp, "{\"version\": 1, \"val");

  PrefStore(file, {}).SetInt("selectTeam", 2);
  EXPECT_TRUE(fs::exists(temp)) << "kept while its writer runs";

  writer.Reap(SIGKILL);
  LogLines log;
  PrefStore store(file, log.Fn());
  EXPECT_FALSE(fs::exists(temp)) << "removed once its writer is gone";
  EXPECT_EQ(store.GetInt("selectTeam", 0), 2);
  EXPECT_EQ(log.lines.size(), 1u);
}
#endif  // KICK_TEST_POSIX

// ------------------------------------------------------------------ unwritable store

struct Unwritable {
  const char* name;
  // Prepares the folder and returns the store path that cannot be written.
  fs::path (*make)(const fs::path& folder);
};

void PrintTo(const Unwritable& c, std::ostream* os) { *os << c.name; }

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
