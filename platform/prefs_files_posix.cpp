// The store's files on Linux, macOS and the other POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/prefs_files.h"
#include "platform/prefs_format.h"

namespace kick::prefs_files {
namespace {

namespace fs = std::filesystem;
using namespace prefs_format;

std::atomic<unsigned long long> gTempCounter{0};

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

// The program a process runs, where the system says (Linux); empty elsewhere
// or when it will not say.
std::string ProgramOf(const std::string& proc) {
  char target[4096];
  const ssize_t n = ::readlink((proc + "/exe").c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Whether the process that named a temporary file may still be writing it.
// Our own writes finish (or clean up) before they return, so a file with our
// pid is from an earlier process that had the same pid.
bool MayStillBeWriting(std::uint64_t pid) {
  if (pid == ProcessId()) return false;
  // 0 and anything beyond pid_t would make kill() mean a process group or
  // wrap; neither can be the pid a writer put in the name.
  if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  // Alive. Ids are reused: a process of that id running another program is
  // not this game mid-write.
  static const std::string ours = ProgramOf("/proc/self");
  if (ours.empty()) return true;
  return ProgramOf("/proc/" + std::to_string(pid)) == ours;
}

}  // namespace

std::uint64_t ProcessId() { return static_cast<std::uint64_t>(::getpid()); }

Lock::Lock(const fs::path& file) : path_(LockFile(file)) {
  const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool locked = false;
    while (!(locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && (errno == EWOULDBLOCK || errno == EINTR) &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!locked) {
      ::close(fd);
      return;
    }
    // The holder before us removes the lock file as it lets go; a lock on
    // the file it removed is no lock. Only the file at the name counts.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      handle_ = fd;
      held_ = true;
      return;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() >= giveUp) return;
  }
}

Lock::~Lock() {
  if (!held_) return;
  // Removed while still held, so whoever opens the name next makes a new
  // file and whoever waits on this one sees it is gone.
  ::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
}

Sweep RemoveLeftoverTemps(const fs::path& file) {
  Sweep sweep;
  if (file.filename().empty()) return sweep;
  // A folder that cannot be listed is no reason to fail; reads and writes
  // will report their own trouble.
  std::error_code ec;
  for (fs::directory_iterator entries(FolderOf(file), ec), end; !ec && entries != end; entries.increment(ec)) {
    const fs::path& path = entries->path();
    const auto owner = TempOwner(path.filename().string(), file);
    if (!owner || MayStillBeWriting(*owner)) continue;
    std::error_code entryEc;
    if (!fs::is_regular_file(fs::symlink_status(path, entryEc))) continue;
    const std::uintmax_t size = fs::file_size(path, entryEc);
    if (entryEc || size > kMaxStoreBytes) continue;
    if (fs::remove(path, entryEc)) {
      ++sweep.removed;
    } else if (entryEc) {
      ++sweep.failed;
    }
    // (Neither: another start-up removed it first.)
  }
  return sweep;
}

std::string WriteAtomically(const fs::path& target, const std::string& text) {
  const fs::path folder = FolderOf(target);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "cannot create folder " + Quoted(folder) + ": " + ec.message();

  // rename(2) would happily replace a device node or FIFO someone pointed us
  // at; only a regular file (or a link, which rename replaces, not its
  // target) may be overwritten.
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    return S_ISDIR(existing.st_mode) ? "is a directory" : "is not a regular file";
  }

  fs::path temp;
  int rawFd = -1;
  for (int attempt = 0; attempt < kMaxTempAttempts && rawFd < 0; ++attempt) {
    temp = folder / TempName(target, ProcessId(), gTempCounter.fetch_add(1));
    // O_EXCL: made by this call, never an existing file or a link planted
    // at the name.
    rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (rawFd < 0 && errno != EEXIST) {
      return "cannot create temporary file: " + ErrorText(errno);
    }
  }
  if (rawFd < 0) return "cannot create temporary file: every name is taken";
  Fd fd(rawFd);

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
}

std::optional<fs::path> MoveAside(const fs::path& file, std::string& why) {
  for (int slot = 1; slot <= kMaxAsideSlots; ++slot) {
    const fs::path aside = AsideFile(file, slot);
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
    const bool noHardLinks = error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
                             error == EMLINK || error == EXDEV;
    if (!noHardLinks) {
      why = ErrorText(error);
      return std::nullopt;
    }
    struct stat info {};
    if (::lstat(aside.c_str(), &info) == 0 || errno != ENOENT) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    why = ErrorText(errno);
    return std::nullopt;
  }
  why = "every name up to .corrupt-" + std::to_string(kMaxAsideSlots) + " is taken";
  return std::nullopt;
}

void Mirror() {}

}  // namespace kick::prefs_files
