// A damaged store, a failing logger and leftover temporary files at start-up.
#include "tests/platform/prefs_fixtures.h"

namespace {

// ------------------------------------------------------------------ corrupt store

struct Corruption {
  // Also becomes the gtest case name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string bytes;
};

// gtest would otherwise print the case as raw bytes.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

class PrefStoreCorrupt : public ::testing::TestWithParam<Corruption> {};

// With .corrupt-1 already taken, the damaged file has to land in .corrupt-2. The constructor does
// all of this, so the checks follow it directly; the later write and second store show that the
// path is usable again.
TEST_P(PrefStoreCorrupt, IsReportedMovedAsideAndReplacedByAFreshStore) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  // The += works on a temporary copy, so file itself keeps its name.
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
  // 7 is only the fallback passed in; getting it back shows that no value was salvaged from the
  // damaged bytes.
  EXPECT_EQ(store.GetInt("selectTeam", 7), 7);

  store.SetInt("selectTeam", 5);
  LogLines reopen_log;
  // Opened while the first store is still alive, so SetInt must already have put the value on disk
  // by the time it returned.
  PrefStore reopened(file, reopen_log.Fn());
  EXPECT_EQ(reopened.GetInt("selectTeam", 0), 5);
  EXPECT_TRUE(reopen_log.lines.empty());
}

// Nested(2) gives "[[]]"; the innermost array is empty.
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
  // The store's two objects plus Nested(62) reach exactly 64 levels. In the file the key starts
  // with a backslash and a quote, which decode to a single quote, hence the different spelling in
  // the lookup below.
  WriteBytes(file, R"({"version": 1, "values": {"a": )" + Nested(62) + R"(, ")" + bracket_key + R"(": 4}})");
  LogLines log;
  PrefStore store(file, log.Fn());
  EXPECT_EQ(store.GetInt("\"" + std::string(100, '['), 0), 4);
  // An array is no preference value, so this entry is dropped while its neighbour with the value 4
  // survives.
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_EQ(log.lines.size(), 1u) << "the nested entry is skipped alone";
  EXPECT_FALSE(fs::exists(fs::path(file) += ".corrupt-1"));
}

// A logger that throws must not stop the game from starting, nor leave the
// damaged store in place.
TEST(PrefStoreLogging, AThrowingLoggerDoesNotStopTheStart) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  // The second logger throws an int, which a handler for std::exception alone would let through.
  const std::vector<PrefStore::LogFn> loggers = {
      [](std::string_view) { throw std::runtime_error("log is full"); },
      [](std::string_view) { throw 42; },
  };
  for (const auto& logger : loggers) {
    WriteBytes(file, StoreWithValue("1e999"));
    // The optional lets the store be built inside EXPECT_NO_THROW and still be used after that
    // statement.
    std::optional<PrefStore> store;
    EXPECT_NO_THROW(store.emplace(file, logger));
    ASSERT_TRUE(store.has_value());
    EXPECT_FALSE(fs::exists(file)) << "moved aside";
    store->SetInt("selectTeam", 5);
    // A second store with an empty log function reads the file back, so the value is known to be
    // on disk and not just in memory.
    EXPECT_EQ(PrefStore(file, {}).GetInt("selectTeam", 0), 5);
    fs::remove(file);
  }
}

// ------------------------------------------------------------------ leftover temporary files

#if KICK_TEST_POSIX
// A child process, killed and reaped when the guard goes.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Covers a test that leaves early through a failed ASSERT, so no child is left running.
  ~Child() { Reap(SIGKILL); }
  pid_t pid() const { return pid_; }
  // Sends `signal` (0: none) and waits; returns the wait status.
  int Reap(int signal) {
    int status = 0;
    // A pid of 0 marks the child's own copy of the guard and -1 a failed fork; passed to kill,
    // they would signal the whole process group or every process within reach. A second call also
    // stops here and returns 0.
    if (pid_ <= 0 || reaped_) return status;
    if (signal != 0) ::kill(pid_, signal);
    // A signal arriving in the parent can interrupt the wait with EINTR, which says nothing about
    // the child, so the wait is repeated.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once waited for, the pid may be given to another process, so it must not be signalled again.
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
    // Matches the prefix alone, so it also lists names that the store itself would not count as
    // its temporary files.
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
  // The complete file as it stood before any crash; each round compares against these bytes.
  const std::string good = ReadBytes(file);

  // Repeated so that every start after the first finds a leftover: if one were not cleared, the
  // count of temps below would grow to 2.
  for (int crash = 0; crash < 3; ++crash) {
    Child child(::fork());
    ASSERT_GE(child.pid(), 0);
    if (child.pid() == 0) {
      // SIGXFSZ dumps core by default; a zero limit keeps core files out of the way.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      // Were the signal ignored, the write would fail with an error instead and the child would
      // live on.
      std::signal(SIGXFSZ, SIG_DFL);
      rlimit cap{};
      ::getrlimit(RLIMIT_FSIZE, &cap);
      // Only the soft limit is lowered, and only in the child, so the parent can still write its
      // files in full.
      cap.rlim_cur = 8;
      ::setrlimit(RLIMIT_FSIZE, &cap);
      // The constructor clears the previous round's temp before SetInt starts the write that kills
      // the child.
      PrefStore(file, {}).SetInt("selectTeam", 4);
      ::_exit(0);
    }
    // Signal 0 means wait only, so the status shows how the child died by itself.
    const int status = child.Reap(0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the child was meant to die mid-write";
    const std::vector<std::string> temps = TempsIn(dir.path());
    ASSERT_EQ(temps.size(), 1u) << "each start removed the previous crash's leftover; this crash left its own";
    EXPECT_TRUE(temps[0].starts_with("prefs.json.tmp-" + std::to_string(child.pid()) + "-")) << temps[0];
    // The new value 4 went to the temp file only, so the store still holds the 3 written before
    // the loop.
    EXPECT_EQ(ReadBytes(file), good);
  }

  LogLines log;
  PrefStore store(file, log.Fn());
  EXPECT_TRUE(TempsIn(dir.path()).empty());
  // The half-written temp is deleted outright, not set aside under a .corrupt name.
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
  // The third name carries this test's own pid: the process is alive, yet the file still counts as
  // stale when a store is opened. The last pid is too large for a 64-bit integer, so it can belong
  // to no process.
  const std::vector<std::string> stale = {
      "prefs.json.tmp-" + dead + "-0",
      "prefs.json.tmp-" + dead + "-17",
      "prefs.json.tmp-" + std::to_string(::getpid()) + "-3",
      "prefs.json.tmp-99999999999999999999999-1",
  };
  // Each name misses the pattern of store name, ".tmp-", digits, dash, digits in one place. The
  // "+5" entry catches a number parser that takes a sign, and "jsonxtmp" a pattern in which the
  // dot matches any character.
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
  // Each file holds its own name, so the later check notices changed content as well as deletion.
  for (const std::string& name : lookalikes) WriteBytes(dir.path() / name, name);
  // Right name, but not something the writer could have left.
  const std::string folder_name = "prefs.json.tmp-" + dead + "-100";
  const std::string link_name = "prefs.json.tmp-" + dead + "-101";
  const std::string oversized_name = "prefs.json.tmp-" + dead + "-102";
  fs::create_directory(dir.path() / folder_name);
  // The target is one of the lookalikes above, so following the link would show up as damage to
  // that file.
  fs::create_symlink(dir.path() / ("other.json.tmp-" + dead + "-1"), dir.path() / link_name);
  // 1,048,577 bytes, one more than 1 MiB.
  WriteBytes(dir.path() / oversized_name, std::string((1u << 20) + 1, ' '));

  LogLines log;
  PrefStore store(file, log.Fn());
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const std::string& name : lookalikes) EXPECT_EQ(ReadBytes(dir.path() / name), name);
  for (const std::string& name : {folder_name, link_name, oversized_name}) {
    // symlink_status looks at the link itself, while a plain exists would follow it to its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / name))) << name;
  }
  ASSERT_EQ(log.lines.size(), 1u);
  // Four is the number of stale names; the space after the digit keeps 40 or more from matching.
  EXPECT_NE(log.lines[0].find("removed 4 "), std::string::npos) << log.lines[0];
}

// Another copy of the game may be in the middle of a write: its temp file is
// not a leftover until that process has gone.
TEST(PrefStoreLeftoverTemps, ALiveWritersTempIsLeftUntilItsProcessHasGone) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  // The child only sleeps; it exists to keep a pid alive that is not the test's own.
  Child writer(::fork());
  ASSERT_GE(writer.pid(), 0);
  if (writer.pid() == 0) {
    // Looping keeps the child from ever returning into the test code if a signal handler ends a
    // pause.
    for (;;) ::pause();
  }
  // The parent writes this file under the child's pid, so the test needs no timing between the two
  // processes.
  const fs::path temp = dir.path() / ("prefs.json.tmp-" + std::to_string(writer.pid()) + "-0");
  WriteBytes(temp, "{\"version\": 1, \"val");

  // Both opening the store and writing to it must leave the other process's temp alone.
  PrefStore(file, {}).SetInt("selectTeam", 2);
  EXPECT_TRUE(fs::exists(temp)) << "kept while its writer runs";

  // Killing is not enough: until it is waited for, a dead child keeps its pid and still looks
  // present to a check by pid.
  writer.Reap(SIGKILL);
  LogLines log;
  PrefStore store(file, log.Fn());
  EXPECT_FALSE(fs::exists(temp)) << "removed once its writer is gone";
  EXPECT_EQ(store.GetInt("selectTeam", 0), 2);
  // The store file itself is sound, so the one line is about the removed temp.
  EXPECT_EQ(log.lines.size(), 1u);
}
#endif  // KICK_TEST_POSIX


}  // namespace
