#include "platform/prefs.h"

#include <SDL.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#if defined(__unix__) || defined(__APPLE__)
#define KICK_PREFS_POSIX 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#else
#define KICK_PREFS_POSIX 0
#endif

namespace kick {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::int64_t kFormatVersion = 1;
// Ten small numbers fit in a few hundred bytes; anything near this is not a
// store this game wrote, and reading it whole would only waste memory.
constexpr std::uint64_t kMaxStoreBytes = 1u << 20;
// How many `.corrupt-N` names to try before giving up on moving a store aside.
constexpr int kMaxAsideSlots = 1000;
// How many temp names to try if stale temp files from an earlier crash with
// the same pid are in the way.
constexpr int kMaxTempAttempts = 100;

// Log lines must stay one line each, whatever bytes a path or a parser
// message carries.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7f ? '?' : c);
  }
  return out;
}

std::string Quoted(const fs::path& path) { return "\"" + Printable(path.string()) + "\""; }

// nlohmann refuses to serialise strings that are not UTF-8; such a key could
// never be saved, so it is turned away before it gets into the store.
bool IsSavableKey(std::string_view key) {
  try {
    (void)Json(std::string(key)).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

// The double whose JSON text is the shortest decimal that reads back as
// exactly `value`, so the file shows 0.75 or 0.1 rather than 0.10000000149.
double FloatForJson(float value) {
  char text[64];
  const auto printed = std::to_chars(text, text + sizeof text, value);
  if (printed.ec == std::errc{}) {
    double parsed = 0.0;
    const auto read = std::from_chars(text, printed.ptr, parsed);
    if (read.ec == std::errc{} && static_cast<float>(parsed) == value &&
        std::signbit(parsed) == std::signbit(value)) {
      return parsed;
    }
  }
  // Every float is exactly a double; this is still exact, only longer.
  return static_cast<double>(value);
}

// ---------------------------------------------------------------- reading

enum class ReadStatus { kMissing, kOk, kNotRegular, kFailed };

struct ReadResult {
  ReadStatus status = ReadStatus::kFailed;
  std::string bytes;
  std::string why;
};

#if KICK_PREFS_POSIX

std::string ErrorText(int error) { return std::generic_category().message(error); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so the caller can see the error (a deferred write error can
  // surface only here).
  int Close() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 ? ::close(fd) : 0;
  }

 private:
  int fd_;
};

ReadResult ReadStoreFile(const fs::path& file) {
  ReadResult result;
  // O_NONBLOCK so a FIFO at the path cannot hang start-up; it does nothing to
  // regular files.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      result.status = ReadStatus::kMissing;
    } else {
      result.why = "cannot open: " + ErrorText(error);
    }
    return result;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    result.why = "cannot stat: " + ErrorText(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.status = ReadStatus::kNotRegular;
    result.why = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file";
    return result;
  }
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxStoreBytes) {
    result.why = "larger than 1 MiB";
    return result;
  }
  result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      result.why = "read error: " + ErrorText(errno);
      result.bytes.clear();
      return result;
    }
    result.bytes.append(buffer, static_cast<std::size_t>(got));
    if (result.bytes.size() > kMaxStoreBytes) {
      result.why = "larger than 1 MiB";
      result.bytes.clear();
      return result;
    }
  }
  result.status = ReadStatus::kOk;
  return result;
}

#else  // !KICK_PREFS_POSIX

ReadResult ReadStoreFile(const fs::path& file) {
  ReadResult result;
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) {
    result.status = ReadStatus::kMissing;
    return result;
  }
  if (ec) {
    result.why = "cannot stat: " + ec.message();
    return result;
  }
  if (!fs::is_regular_file(status)) {
    result.status = ReadStatus::kNotRegular;
    result.why = fs::is_directory(status) ? "is a directory" : "is not a regular file";
    return result;
  }
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) {
    result.why = "cannot stat: " + ec.message();
    return result;
  }
  if (size > kMaxStoreBytes) {
    result.why = "larger than 1 MiB";
    return result;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    result.why = "cannot open";
    return result;
  }
  result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad() || result.bytes.size() > kMaxStoreBytes) {
    result.why = in.bad() ? "read error" : "larger than 1 MiB";
    result.bytes.clear();
    return result;
  }
  result.status = ReadStatus::kOk;
  return result;
}

#endif  // KICK_PREFS_POSIX

using Values = std::map<std::string, std::variant<std::int32_t, float>, std::less<>>;

// One entry from the file, or nothing if it is not a number this store can
// hold; such entries are skipped on their own so the rest still loads.
std::optional<std::variant<std::int32_t, float>> ParseValue(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_float()) {
    const auto number = value.get<double>();
    // Halfway between FLT_MAX and the next power of two: anything below it
    // rounds to a finite float. FLT_MAX itself is written as 3.4028235e+38,
    // which as a double lies a little above FLT_MAX, so the cut cannot be at
    // FLT_MAX.
    constexpr double kFloatLimit = 0x1.ffffffp+127;
    if (!(std::fabs(number) < kFloatLimit)) return std::nullopt;
    return static_cast<float>(number);
  }
  return std::nullopt;
}

// Fills `values` from the file's bytes, or says why the bytes are not a store.
bool ParseStore(const std::string& bytes, Values& values, int& ignored, std::string& why) {
  Json doc;
  try {
    doc = Json::parse(bytes);
  } catch (const Json::parse_error& error) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string_view message = error.what();
    if (const auto tag_end = message.find("] "); tag_end != std::string_view::npos) {
      message.remove_prefix(tag_end + 2);
    }
    why = "malformed JSON: " + std::string(message);
    return false;
  }
  if (!doc.is_object()) {
    why = "top level is not a JSON object";
    return false;
  }
  const auto version = doc.find("version");
  if (version == doc.end()) {
    why = "no \"version\"";
    return false;
  }
  if (!version->is_number_integer()) {
    why = "\"version\" is not an integer";
    return false;
  }
  const bool supported = version->is_number_unsigned()
                             ? version->get<std::uint64_t>() == static_cast<std::uint64_t>(kFormatVersion)
                             : version->get<std::int64_t>() == kFormatVersion;
  if (!supported) {
    why = "unsupported \"version\" " + version->dump();
    return false;
  }
  const auto entries = doc.find("values");
  if (entries == doc.end() || !entries->is_object()) {
    why = "\"values\" is missing or not a JSON object";
    return false;
  }
  values.clear();
  ignored = 0;
  for (const auto& [key, value] : entries->items()) {
    if (auto parsed = ParseValue(value)) {
      values.emplace(key, *parsed);
    } else {
      ++ignored;
    }
  }
  return true;
}

// ---------------------------------------------------------------- writing

std::string Serialize(const Values& values) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
      entries[key] = *number;
    } else {
      entries[key] = FloatForJson(std::get<float>(value));
    }
  }
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["version"] = kFormatVersion;
  doc["values"] = std::move(entries);
  return doc.dump(2) + "\n";
}

std::atomic<unsigned long long> g_temp_counter{0};

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Returns an empty string on success, else why the write failed. On failure
// the target is untouched and no temp file is left behind.
std::string WriteAtomically(const fs::path& target, const std::string& text) {
  const fs::path folder = FolderOf(target);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "cannot create folder " + Quoted(folder) + ": " + ec.message();

#if KICK_PREFS_POSIX
  // rename(2) would happily replace a device node or FIFO someone pointed us
  // at; only a regular file (or a symlink, which rename replaces, not its
  // target) may be overwritten.
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    return S_ISDIR(existing.st_mode) ? "is a directory" : "is not a regular file";
  }

  fs::path temp;
  int raw_fd = -1;
  for (int attempt = 0; attempt < kMaxTempAttempts && raw_fd < 0; ++attempt) {
    temp = folder / (target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(g_temp_counter.fetch_add(1)));
    raw_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (raw_fd < 0 && errno != EEXIST) {
      return "cannot create temporary file: " + ErrorText(errno);
    }
  }
  if (raw_fd < 0) return "cannot create temporary file: every name is taken";
  Fd fd(raw_fd);

  const auto fail = [&](const std::string& what, int error) {
    fd.Close();
    ::unlink(temp.c_str());
    return what + ": " + ErrorText(error);
  };

  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd.get(), text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write temporary file", errno);
    }
    done += static_cast<std::size_t>(wrote);
  }
  // The data must be on disk before the rename makes it the store, or a power
  // cut could leave the new name pointing at an empty file.
  int synced = -1;
#ifdef F_FULLFSYNC
  synced = ::fcntl(fd.get(), F_FULLFSYNC);
#endif
  if (synced != 0 && ::fsync(fd.get()) != 0) return fail("cannot sync temporary file", errno);
  if (fd.Close() != 0) return fail("cannot close temporary file", errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot replace the store", errno);

  // Make the rename itself durable.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return "store replaced, but cannot open its folder to sync it: " + ErrorText(errno);
  // Some file systems cannot sync a directory and say EINVAL; nothing more can
  // be done there.
  if (::fsync(dir.get()) != 0 && errno != EINVAL) {
    return "store replaced, but cannot sync its folder: " + ErrorText(errno);
  }
  return {};

#else  // !KICK_PREFS_POSIX
  if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) return "is not a regular file";

  fs::path temp;
  for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
    temp = folder / (target.filename().string() + ".tmp-" + std::to_string(g_temp_counter.fetch_add(1)));
    if (!fs::exists(temp, ec)) break;
    temp.clear();
  }
  if (temp.empty()) return "cannot create temporary file: every name is taken";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      return "cannot write temporary file";
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return "cannot replace the store: " + ec.message();
  }
  return {};
#endif  // KICK_PREFS_POSIX
}

// Renames a damaged store to the first free `<file>.corrupt-N`, never
// replacing an existing file. Returns the new name, or nothing with `why` set.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& why) {
  for (int slot = 1; slot <= kMaxAsideSlots; ++slot) {
    fs::path aside = file;
    aside += ".corrupt-" + std::to_string(slot);
#if KICK_PREFS_POSIX
    // link(2) fails rather than replace an existing name, so no earlier
    // `.corrupt-N` can be clobbered even if it appears while we look.
    if (::link(file.c_str(), aside.c_str()) == 0) {
      // If this fails the original stays too; the next write replaces it and
      // the copy survives.
      ::unlink(file.c_str());
      return aside;
    }
    const int error = errno;
    if (error == EEXIST) continue;
    const bool no_hard_links = error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
                               error == EMLINK || error == EXDEV;
    if (!no_hard_links) {
      why = ErrorText(error);
      return std::nullopt;
    }
    struct stat info {};
    if (::lstat(aside.c_str(), &info) == 0 || errno != ENOENT) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    why = ErrorText(errno);
    return std::nullopt;
#else
    std::error_code ec;
    if (fs::exists(aside, ec) || ec) continue;
    fs::rename(file, aside, ec);
    if (!ec) return aside;
    why = ec.message();
    return std::nullopt;
#endif
  }
  why = "every name up to .corrupt-" + std::to_string(kMaxAsideSlots) + " is taken";
  return std::nullopt;
}

bool SameValue(const std::variant<std::int32_t, float>& a, const std::variant<std::int32_t, float>& b) {
  if (a.index() != b.index()) return false;
  if (const auto* number = std::get_if<std::int32_t>(&a)) return *number == std::get<std::int32_t>(b);
  // Bitwise, so that 0.0 and -0.0 count as different choices.
  return std::bit_cast<std::uint32_t>(std::get<float>(a)) == std::bit_cast<std::uint32_t>(std::get<float>(b));
}

}  // namespace

// ---------------------------------------------------------------- PrefStore

PrefStore::PrefStore(std::filesystem::path file, LogFn log) : file_(std::move(file)), log_(std::move(log)) {
  Load();
}

void PrefStore::Log(const std::string& line) const {
  if (log_) log_(line);
}

void PrefStore::Load() {
  if (file_.empty()) {
    persist_ = false;
    return;
  }
  ReadResult read;
  try {
    read = ReadStoreFile(file_);
  } catch (const std::exception& error) {
    read.status = ReadStatus::kFailed;
    read.why = error.what();
  }
  std::string why;
  switch (read.status) {
    case ReadStatus::kMissing:
      return;
    case ReadStatus::kNotRegular:
      // Nothing to preserve or parse, and writes will fail for the same
      // reason: report it now, once, and not again on every change.
      Log("prefs: " + Quoted(file_) + ": " + read.why + "; choices are kept in memory only");
      failure_reported_ = true;
      disk_stale_ = true;
      return;
    case ReadStatus::kOk: {
      Values values;
      int ignored = 0;
      if (ParseStore(read.bytes, values, ignored, why)) {
        values_ = std::move(values);
        if (ignored > 0) {
          Log("prefs: " + Quoted(file_) + ": ignored " + std::to_string(ignored) +
              (ignored == 1 ? " entry that is not a 32-bit number" : " entries that are not 32-bit numbers"));
        }
        return;
      }
      break;
    }
    case ReadStatus::kFailed:
      why = read.why;
      break;
  }

  std::string aside_why;
  if (const auto aside = MoveAside(file_, aside_why)) {
    Log("prefs: " + Quoted(file_) + ": unreadable store (" + Printable(why) + "); moved aside to " +
        Quoted(*aside) + ", starting from defaults");
  } else {
    // Writing now would destroy the only copy of whatever the player had.
    persist_ = false;
    Log("prefs: " + Quoted(file_) + ": unreadable store (" + Printable(why) + "); cannot move it aside (" +
        Printable(aside_why) + "), so it is left as is and choices are kept in memory only");
  }
}

void PrefStore::Persist() {
  if (!persist_) return;
  std::string why;
  try {
    why = WriteAtomically(file_, Serialize(values_));
  } catch (const std::exception& error) {
    why = error.what();
    if (why.empty()) why = "unexpected error";
  }
  if (why.empty()) {
    disk_stale_ = false;
    failure_reported_ = false;
    return;
  }
  disk_stale_ = true;
  if (!failure_reported_) {
    failure_reported_ = true;
    Log("prefs: " + Quoted(file_) + ": cannot save choices (" + Printable(why) + "); keeping them in memory");
  }
}

void PrefStore::Store(std::string_view key, Value value) {
  if (!IsSavableKey(key)) {
    Log("prefs: refusing key \"" + Printable(key) + "\": not valid UTF-8");
    return;
  }
  const auto found = values_.find(key);
  if (found != values_.end()) {
    if (!disk_stale_ && SameValue(found->second, value)) return;
    found->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  Persist();
}

std::int32_t PrefStore::GetInt(std::string_view key, std::int32_t fallback) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  const auto* number = std::get_if<std::int32_t>(&found->second);
  return number != nullptr ? *number : fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  const auto* number = std::get_if<float>(&found->second);
  return number != nullptr ? *number : fallback;
}

bool PrefStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::SetInt(std::string_view key, std::int32_t value) { Store(key, value); }

void PrefStore::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    Log("prefs: refusing a non-finite value for \"" + Printable(key) + "\"");
    return;
  }
  Store(key, value);
}

const std::filesystem::path& PrefStore::file() const { return file_; }

std::filesystem::path PrefStore::DefaultFile(LogFn log) {
  if (const char* from_env = std::getenv("KICKABOUT_PREFS"); from_env != nullptr && *from_env != '\0') {
    return std::filesystem::path(from_env);
  }
  const std::unique_ptr<char, decltype(&SDL_free)> folder(SDL_GetPrefPath("Kickabout", "Kickabout"), &SDL_free);
  if (folder == nullptr) {
    if (log) {
      log("prefs: no folder for preferences (" + Printable(SDL_GetError()) +
          "); choices will not be saved this session");
    }
    return {};
  }
  return std::filesystem::path(reinterpret_cast<const char8_t*>(folder.get())) / "prefs.json";
}

}  // namespace kick
