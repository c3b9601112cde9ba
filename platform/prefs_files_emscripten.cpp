// The store's files in the browser: a folder in the page's memory that the
// page copies to the browser's own storage after every save (browser/pre.js).
// One page is one process with its own copy of the folder, so there is no
// other writer here to lock out or wait for; two tabs meet in the browser's
// storage, where the page lays each save over what the other tab kept.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/prefs_files.h"
#include "platform/prefs_format.h"

namespace kick::prefs_files {
namespace {

namespace fs = std::filesystem;
using namespace prefs_format;

unsigned long long gTempCounter = 0;

std::string ErrorText(int error) { return std::generic_category().message(error); }

}  // namespace

std::uint64_t ProcessId() { return 0; }

Lock::Lock(const fs::path& file) : path_(LockFile(file)) {}
Lock::~Lock() = default;

Sweep RemoveLeftoverTemps(const fs::path& file) {
  Sweep sweep;
  std::error_code ec;
  for (fs::directory_iterator entries(FolderOf(file), ec), end; !ec && entries != end; entries.increment(ec)) {
    const fs::path& path = entries->path();
    if (!TempOwner(path.filename().string(), file)) continue;
    std::error_code entryEc;
    if (!fs::is_regular_file(fs::symlink_status(path, entryEc))) continue;
    if (fs::remove(path, entryEc)) ++sweep.removed;
    else if (entryEc) ++sweep.failed;
  }
  return sweep;
}

std::string WriteAtomically(const fs::path& target, const std::string& text) {
  const fs::path folder = FolderOf(target);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "cannot create folder " + Quoted(folder) + ": " + ec.message();
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
    return S_ISDIR(existing.st_mode) ? "is a directory" : "is not a regular file";
  const fs::path temp = folder / TempName(target, ProcessId(), gTempCounter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create temporary file: " + ErrorText(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return "cannot write temporary file: " + ErrorText(error);
    }
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return "cannot replace the store: " + ErrorText(error);
  }
  return {};
}

std::optional<fs::path> MoveAside(const fs::path& file, std::string& why) {
  for (int slot = 1; slot <= kMaxAsideSlots; ++slot) {
    const fs::path aside = AsideFile(file, slot);
    struct stat info {};
    if (::lstat(aside.c_str(), &info) == 0 || errno != ENOENT) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    why = ErrorText(errno);
    return std::nullopt;
  }
  why = "every name up to .corrupt-" + std::to_string(kMaxAsideSlots) + " is taken";
  return std::nullopt;
}

void Mirror() {
  EM_ASM({ if (Module.kickaboutPersist) Module.kickaboutPersist(); });
}

}  // namespace kick::prefs_files
