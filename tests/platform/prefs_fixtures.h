/*
 * Gives each test a directory that vanishes with its guard object, and helpers that put exact
 * bytes on disk and read them back. A test makes the directory first, then the log, then the
 * store, so that the store goes before what it depends on. Everything sits in an unnamed
 * namespace, so each including test file has its own copy.
 */
#pragma once
// What the preference store's tests share: a scratch folder per test, a log
// that keeps its lines, and whole-file reads and writes.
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
    // Parameterised tests have slashes in their names, which would otherwise ask for nested
    // directories that create_directory does not make.
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
#if KICK_TEST_POSIX
    name += "-" + std::to_string(::getpid());
#endif
    for (int attempt = 0;; ++attempt) {
      path_ = fs::temp_directory_path() / (name + "-" + std::to_string(attempt));
      // False means the directory already exists, so the next number is tried; other errors throw
      // and end the loop.
      if (fs::create_directory(path_)) break;
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct LogLines {
  std::vector<std::string> lines;
  PrefStore::LogFn Fn() {
    // Captures this, so the object must stay in place for as long as a store may log.
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

// A file that cannot be opened reads as an empty string, so check existence separately.
inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


inline void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // ASSERT returns from this helper only; the calling test carries on.
  ASSERT_TRUE(out.good()) << file;
}


inline std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace
