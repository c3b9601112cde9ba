#include "platform/prefs.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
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
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#else
#define KICK_PREFS_POSIX 0
#if defined(_WIN32)
#include <process.h>
#endif
#endif

#include "platform/json_read.h"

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
// The store's own files nest two deep. The parser copes with deeper text, but
// bounding it keeps a hostile file from costing stack or time anywhere the
// document is walked, whichever library version is underneath.
constexpr int kMaxNesting = 64;
// A parser message can quote a whole (up to 1 MiB) token; the log gets the
// start of it.
constexpr std::size_t kMaxReasonChars = 200;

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

std::string Reason(std::string_view why) {
  if (why.size() <= kMaxReasonChars) return Printable(why);
  return Printable(why.substr(0, kMaxReasonChars)) + "...";
}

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

// `number` rounded to the nearest float, or nothing if it rounds to an
// infinity (or is NaN). The cast is only ever made inside the float range:
// beyond FLT_MAX but short of the halfway point to 2^128 everything rounds to
// FLT_MAX, and that is returned directly. FLT_MAX itself prints as
// 3.4028235e+38, which as a double lies a little above FLT_MAX, so the cut
// cannot be at FLT_MAX.
std::optional<float> ToFloat(double number) {
  constexpr double kFloatLimit = 0x1.ffffffp+127;
  const double magnitude = std::fabs(number);
  if (!(magnitude < kFloatLimit)) return std::nullopt;
  if (magnitude > static_cast<double>(FLT_MAX)) return std::signbit(number) ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(number);
}

// The double whose JSON text is the shortest decimal that reads back as
// exactly `value`, so the file shows 0.75 or 0.1 rather than 0.10000000149.
double FloatForJson(float value) {
  char text[64];
  const auto printed = std::to_chars(text, text + sizeof text, value);
  if (printed.ec == std::errc{}) {
    double parsed = 0.0;
    const auto read = std::from_chars(text, printed.ptr, parsed);
    if (read.ec == std::errc{} && ToFloat(parsed) == value && std::signbit(parsed) == std::signbit(value)) {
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
    if (const auto number = ToFloat(value.get<double>())) return *number;
  }
  return std::nullopt;
}

bool ParseStoreOrThrow(std::string_view bytes, Values& values, int& ignored, std::string& why) {
  if (bytes.size() > kMaxStoreBytes) {
    why = "larger than 1 MiB";
    return false;
  }
  if (NestingExceeds(bytes, kMaxNesting) != std::string_view::npos) {
    why = "nested deeper than " + std::to_string(kMaxNesting) + " levels";
    return false;
  }
  Json doc;
  try {
    doc = Json::parse(bytes);
  } catch (const Json::exception& error) {
    // Every library complaint, not only syntax: a number too large for a
    // double is an out_of_range error, not a parse_error. Drop the library's
    // "[json.exception.parse_error.101] " tag.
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

// Fills `values` from a store's bytes, or says why the bytes are not a store.
// Whatever goes wrong while looking at them, nothing is thrown: bytes that
// cannot be looked at are not a store.
bool ParseStore(std::string_view bytes, Values& values, int& ignored, std::string& why) {
  try {
    return ParseStoreOrThrow(bytes, values, ignored, why);
  } catch (const std::exception& error) {
    why = error.what();
  } catch (...) {
  }
  if (why.empty()) why = "unexpected error while reading";
  values.clear();
  return false;
}

bool SameValue(const std::variant<std::int32_t, float>& a, const std::variant<std::int32_t, float>& b) {
  if (a.index() != b.index()) return false;
  if (const auto* number = std::get_if<std::int32_t>(&a)) return *number == std::get<std::int32_t>(b);
  // Bitwise, so that 0.0 and -0.0 count as different choices.
  return std::bit_cast<std::uint32_t>(std::get<float>(a)) == std::bit_cast<std::uint32_t>(std::get<float>(b));
}

bool SameValues(const Values& a, const Values& b) {
  if (a.size() != b.size()) return false;
  for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
    if (left->first != right->first || !SameValue(left->second, right->second)) return false;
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

std::uint64_t ProcessId() {
#if KICK_PREFS_POSIX
  return static_cast<std::uint64_t>(::getpid());
#elif defined(_WIN32)
  return static_cast<std::uint64_t>(::_getpid());
#else
  return 0;
#endif
}

// Temporary files are `<store file name>.tmp-<pid>-<n>`, and only names of
// exactly that form (both numbers plain decimal digits) count as the store's
// own leftovers. The pid says whose write it was, so a start-up never takes
// the file from under another running game that is mid-write.
std::string TempName(const fs::path& target, std::uint64_t pid, unsigned long long counter) {
  return target.filename().string() + ".tmp-" + std::to_string(pid) + "-" + std::to_string(counter);
}

// The pid in `name` if it is one of `store_name`'s temporary files. A pid too
// large to parse is no process at all, and comes back as the largest value.
std::optional<std::uint64_t> TempOwner(std::string_view name, std::string_view store_name) {
  constexpr std::string_view kMarker = ".tmp-";
  if (name.size() <= store_name.size() + kMarker.size() || !name.starts_with(store_name)) return std::nullopt;
  name.remove_prefix(store_name.size());
  if (!name.starts_with(kMarker)) return std::nullopt;
  name.remove_prefix(kMarker.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view pid_digits = name.substr(0, dash);
  const std::string_view counter_digits = name.substr(dash + 1);
  const auto all_digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!all_digits(pid_digits) || !all_digits(counter_digits)) return std::nullopt;
  std::uint64_t pid = 0;
  const auto parsed = std::from_chars(pid_digits.data(), pid_digits.data() + pid_digits.size(), pid);
  if (parsed.ec != std::errc{}) return std::numeric_limits<std::uint64_t>::max();
  return pid;
}

// Whether the process that named a temporary file may still be writing it.
// Our own writes finish (or clean up) before they return, so a file with our
// pid is from an earlier process that had the same pid.
bool MayStillBeWriting(std::uint64_t pid) {
  if (pid == ProcessId()) return false;
#if KICK_PREFS_POSIX
  // 0 and anything beyond pid_t would make kill() mean a process group or
  // wrap; neither can be the pid a writer put in the name.
  if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  // EPERM: alive, someone else's.
  return errno != ESRCH;
#else
  return false;
#endif
}

struct Sweep {
  int removed = 0;
  int failed = 0;
};

// Deletes the temporary files that writes interrupted by a crash or a kill
// left next to `file`. Only regular files of the store's own temp name form,
// no larger than a store may be, and not of a live writer, are touched.
Sweep RemoveLeftoverTemps(const fs::path& file) {
  Sweep sweep;
  const std::string store_name = file.filename().string();
  if (store_name.empty()) return sweep;
  // A folder that cannot be listed is no reason to fail; reads and writes
  // will report their own trouble.
  std::error_code ec;
  for (fs::directory_iterator entries(FolderOf(file), ec), end; !ec && entries != end; entries.increment(ec)) {
    const fs::path& path = entries->path();
    const auto owner = TempOwner(path.filename().string(), store_name);
    if (!owner || MayStillBeWriting(*owner)) continue;
    std::error_code entry_ec;
    if (!fs::is_regular_file(fs::symlink_status(path, entry_ec))) continue;
    const std::uintmax_t size = fs::file_size(path, entry_ec);
    if (entry_ec || size > kMaxStoreBytes) continue;
    if (fs::remove(path, entry_ec)) {
      ++sweep.removed;
    } else if (entry_ec) {
      ++sweep.failed;
    }
    // (Neither: another start-up removed it first.)
  }
  return sweep;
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
    temp = folder / TempName(target, ProcessId(), g_temp_counter.fetch_add(1));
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
    temp = folder / TempName(target, ProcessId(), g_temp_counter.fetch_add(1));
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

// The reader's own verdict on bytes about to be written, so the store never
// writes a file that the next start would refuse and reset: too large, too
// deep, not parseable, or not giving back exactly the values in memory.
// Returns an empty string if the bytes read back as `values`.
std::string CheckReadsBack(const std::string& text, const Values& values) {
  Values reread;
  int ignored = 0;
  std::string why;
  if (!ParseStore(text, reread, ignored, why)) return "the new store would not read back: " + why;
  if (ignored != 0 || !SameValues(reread, values)) return "the new store would not read back as written";
  return {};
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

#ifdef __EMSCRIPTEN__
// In a browser the store's folder is in memory, mirrored to the browser's own
// storage: the page copies it there now (browser/pre.js), and says so once if
// the browser refuses, while the values live on here.
void MirrorToBrowserStorage() {
  EM_ASM({ if (Module.kickaboutPersist) Module.kickaboutPersist(); });
}
#endif

}  // namespace

// ---------------------------------------------------------------- PrefStore

PrefStore::PrefStore(std::filesystem::path file, LogFn log) : file_(std::move(file)), log_(std::move(log)) {
  // Whatever happens here, the game must start.
  try {
    Load();
  } catch (...) {
    // The file may be fine and we just failed to look at it; writing over it
    // could destroy good choices, so this session keeps them in memory only.
    values_.clear();
    persist_ = false;
    try {
      Log("prefs: " + Quoted(file_) + ": unexpected error while loading; choices are kept in memory only");
    } catch (...) {
    }
  }
}

void PrefStore::Log(const std::string& line) const noexcept {
  // A failing logger must not take the store (or the game's start) with it.
  try {
    if (log_) log_(line);
  } catch (...) {
  }
}

void PrefStore::Load() {
  if (file_.empty()) {
    persist_ = false;
    return;
  }
  try {
    const Sweep sweep = RemoveLeftoverTemps(file_);
    if (sweep.removed > 0 || sweep.failed > 0) {
      Log("prefs: " + Quoted(file_) + ": removed " + std::to_string(sweep.removed) +
          " temporary file(s) left by interrupted saves" +
          (sweep.failed > 0 ? ", could not remove " + std::to_string(sweep.failed) : std::string()));
    }
  } catch (...) {
    // Tidying up is not worth failing the start for.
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
    Log("prefs: " + Quoted(file_) + ": unreadable store (" + Reason(why) + "); moved aside to " +
        Quoted(*aside) + ", starting from defaults");
#ifdef __EMSCRIPTEN__
    // Or every later visit would find the same damaged store again.
    MirrorToBrowserStorage();
#endif
  } else {
    // Writing now would destroy the only copy of whatever the player had.
    persist_ = false;
    Log("prefs: " + Quoted(file_) + ": unreadable store (" + Reason(why) + "); cannot move it aside (" +
        Printable(aside_why) + "), so it is left as is and choices are kept in memory only");
  }
}

void PrefStore::Persist() {
  if (!persist_) return;
  // Success is only ever the writer saying so; anything thrown on the way is
  // a failure, with or without a message.
  std::string why = "unexpected error";
  bool saved = false;
  try {
    const std::string text = Serialize(values_);
    why = CheckReadsBack(text, values_);
    if (why.empty()) why = WriteAtomically(file_, text);
    saved = why.empty();
  } catch (const std::exception& error) {
    why = error.what();
  } catch (...) {
  }
  if (saved) {
#ifdef __EMSCRIPTEN__
    MirrorToBrowserStorage();
#endif
    disk_stale_ = false;
    failure_reported_ = false;
    return;
  }
  if (why.empty()) why = "unexpected error";
  disk_stale_ = true;
  if (!failure_reported_) {
    failure_reported_ = true;
    Log("prefs: " + Quoted(file_) + ": cannot save choices (" + Reason(why) + "); keeping them in memory");
  }
}

void PrefStore::Store(std::string_view key, Value value) {
  if (!IsSavableKey(key)) {
    Log("prefs: refusing key \"" + Reason(key) + "\": not valid UTF-8");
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
    Log("prefs: refusing a non-finite value for \"" + Reason(key) + "\"");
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
