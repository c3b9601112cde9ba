// Writing the store: atomically, within the reader's limits, and where it cannot be written.
#include "tests/platform/prefs_fixtures.h"

namespace {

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


}  // namespace
