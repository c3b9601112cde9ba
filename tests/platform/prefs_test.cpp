// The store keeps every value and type across a restart, and finds its file.
#include "tests/platform/prefs_fixtures.h"

namespace {

// Sets or unsets an environment variable for one test and puts it back.
class ScopedEnv {
 public:
  // The old value is copied into a string before Set runs, because the pointer from getenv may no
  // longer be valid once the environment changes.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }

 private:
  // A null value removes the variable. The constructor and the destructor both go through here, so
  // a test can ask for "unset" and the destructor can restore it.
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
  // Stays empty when the variable did not exist, which the destructor turns into a removal instead
  // of a set.
  std::optional<std::string> old_;
};

// Compares floats by bit pattern, since == calls -0.0f and 0.0f equal and would let a lost sign
// pass.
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
    // The block ends this store before the next one opens, so what is read back below can only
    // come from the file.
    PrefStore store(file, log.Fn());
    for (const auto& [key, value] : ints) store.SetInt(key, value);
    for (const auto& [key, value] : floats) store.SetFloat(key, value);
  }

  PrefStore reopened(file, log.Fn());
  // The fallbacks of -7 match none of the stored values, so a key missing from the file cannot
  // pass as a hit.
  for (const auto& [key, value] : ints) EXPECT_EQ(reopened.GetInt(key, -7), value) << key;
  for (const auto& [key, value] : floats) EXPECT_EQ(Bits(reopened.GetFloat(key, -7.0f)), Bits(value)) << key;
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();

  // The file stays readable by a person, and the number kind carries the type.
  const auto doc = nlohmann::json::parse(ReadBytes(file));
  EXPECT_EQ(doc.at("version"), 1);
  EXPECT_TRUE(doc.at("values").at("selectTeam").is_number_integer());
  EXPECT_TRUE(doc.at("values").at("whole").is_number_float());
  // The comma pins the end of the number: 0.1f widened to a double would print as
  // 0.10000000149011612, which does not contain "0.1,". It also means some other entry has to
  // follow "tenth" in the file.
  EXPECT_NE(ReadBytes(file).find("0.1,"), std::string::npos) << "floats are written in their shortest form";
}

// 7.038531e-26 is the shortest text of its float, yet read as a double and
// rounded to a float it is the next float up: such a value goes out exact.
TEST(PrefStoreRoundTrip, AFloatWhoseShortestTextRoundsElsewhereThroughADoubleComesBack) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  const float awkward = std::bit_cast<float>(std::uint32_t{0x15ae43fd});
  // The unnamed store is gone at the end of this statement, so the next line reads through a fresh
  // one.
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
  // Opened anew so that the types checked below are those recovered from the file, not those
  // remembered from the Set calls.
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
  // The integers sit on both sides of the 32-bit limits: -2147483648 is the lowest that fits and
  // -2147483649 is one too low, while 2147483648 is one too high. 18446744073709551615 is the
  // largest unsigned 64-bit value and would turn into -1 if merely narrowed. 3.5e38 is just above
  // FLT_MAX, about 3.4028e38, yet an ordinary double.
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
    // Makes the store write its file again, so the reopened store below reads the store's own
    // output and not the text above.
    store.SetInt("selectTeam", 2);
  }
  // += appends to the file name itself, giving "prefs.json.corrupt-1" in the same folder; / would
  // look inside a folder called prefs.json.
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
  // "a" exists only in the "values" nested inside "extra"; a reader that matched member names at
  // any depth would pick it up.
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("skipped"));
  ASSERT_EQ(log.lines.size(), 1u);
  // Only "skipped" counts as ignored. The unknown members beside "values" add nothing to the
  // count.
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
  // Each refused call logs its own line, unlike odd entries met while loading, which share one.
  EXPECT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(store.GetFloat("GameVolume", 0.0f), 0.5f);
  // The first store is still open here, so this also shows that a set value reaches the file
  // without waiting for the destructor.
  EXPECT_EQ(PrefStore(file, {}).GetFloat("GameVolume", 0.0f), 0.5f);
}

// ------------------------------------------------------------------ default location

TEST(PrefStoreDefaultFile, EnvironmentVariableWins) {
  TempDir dir;
  const fs::path chosen = dir.path() / "chosen.json";
  // The temporary string lives until the end of this declaration, by which time the environment
  // holds its own copy.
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
  // Declared after dir and so destroyed before it: the variable is put back before the folder
  // object goes away.
  ScopedEnv data_home("XDG_DATA_HOME", dir.path().c_str());
  // The cast gives both elements the type const char*; a bare nullptr beside a string literal
  // would leave the list without a common type.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("KICKABOUT_PREFS", value);
    const fs::path file = PrefStore::DefaultFile({});
    EXPECT_EQ(file.filename(), "prefs.json");
    const fs::path folder = file.parent_path();
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    // Accepts the preference folder one or two levels below the data folder, as SDL adds an
    // organisation level only when given one. equivalent compares the folders themselves, so a
    // different spelling of the same path still matches.
    EXPECT_TRUE(fs::equivalent(folder.parent_path(), dir.path()) ||
                fs::equivalent(folder.parent_path().parent_path(), dir.path()))
        << folder;
  }
}
#endif


}  // namespace
