// The store's files on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <process.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include "platform/prefs_files.h"
#include "platform/prefs_format.h"

namespace kick::prefs_files {
namespace {

namespace fs = std::filesystem;
using namespace prefs_format;

// Together with the process id this makes each temporary name of one run distinct. It restarts at
// 0 with every run, so a leftover of an earlier process with the same id can hold a name already;
// WriteAtomically then tries the next number.
unsigned long long gTempCounter = 0;

// Whether the process that named a temporary file may still be writing it.
bool MayStillBeWriting(std::uint64_t pid) {
  // The upper bound keeps the cast to DWORD below from wrapping: 4294967297 would become 1 and ask
  // about an unrelated process.
  if (pid == ProcessId() || pid == 0 || pid > 0xffffffffull) return false;
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  // Access denied still proves that a process with this id exists, so its file is kept. Any other
  // error counts as gone.
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  // A process handle becomes signalled when the process ends, so a wait of zero length that times
  // out means it is still running.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

}  // namespace

std::uint64_t ProcessId() { return static_cast<std::uint64_t>(::_getpid()); }

Lock::Lock(const fs::path& file) : path_(LockFile(file)) {
  // Opened without sharing and deleted when closed: whoever holds the handle
  // holds the lock, and nothing is left behind.
  const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    HANDLE h = ::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(h);
      held_ = true;
      return;
    }
    // Only a sharing violation means another holder that may let go. Any other error returns at
    // once with held_ still false, and so does the deadline, which is checked after a try, so at
    // least one is made.
    if (::GetLastError() != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= giveUp) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Lock::~Lock() {
  // Closing the handle also deletes the lock file. The system closes it for a process that
  // crashes, so a dead holder blocks nobody.
  if (held_) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

Sweep RemoveLeftoverTemps(const fs::path& file) {
  Sweep sweep;
  std::error_code ec;
  for (fs::directory_iterator entries(FolderOf(file), ec), end; !ec && entries != end; entries.increment(ec)) {
    const fs::path& path = entries->path();
    const auto owner = TempOwner(path.filename().string(), file);
    if (!owner || MayStillBeWriting(*owner)) continue;
    std::error_code entryEc;
    // The status is that of the entry itself, so a link with a matching name is left alone.
    if (!fs::is_regular_file(fs::symlink_status(path, entryEc))) continue;
    const std::uintmax_t size = fs::file_size(path, entryEc);
    if (entryEc || size > kMaxStoreBytes) continue;
    // When the file has vanished meanwhile, remove returns false without an error and neither
    // count changes.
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
  const auto status = fs::symlink_status(target, ec);
  // A missing target may set ec, but its status then says not found and the write goes on.
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status)) return "is not a regular file";

  fs::path temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kMaxTempAttempts && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder / TempName(target, ProcessId(), gTempCounter++);
    // CREATE_NEW: made by this call, never an existing file or link.
    h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
      return "cannot create temporary file: " + std::system_category().message(static_cast<int>(::GetLastError()));
  }
  if (h == INVALID_HANDLE_VALUE) return "cannot create temporary file: every name is taken";
  DWORD wrote = 0;
  // The size test comes before the narrowing cast, a short write counts as failure, and the flush
  // puts the data on disk before the rename can expose it.
  const bool written = text.size() <= 0xffffffffu &&
                       ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) &&
                       wrote == text.size() && ::FlushFileBuffers(h);
  ::CloseHandle(h);
  if (!written) {
    fs::remove(temp, ec);
    return "cannot write temporary file";
  }
  // The handle was opened without sharing, so it had to be closed before this move. Write-through
  // makes the call wait until the move has reached the disk.
  if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Kept first, because the removal below can overwrite the thread's last error.
    const auto error = ::GetLastError();
    fs::remove(temp, ec);
    return "cannot replace the store: " + std::system_category().message(static_cast<int>(error));
  }
  return {};
}

std::optional<fs::path> MoveAside(const fs::path& file, std::string& why) {
  for (int slot = 1; slot <= kMaxAsideSlots; ++slot) {
    const fs::path aside = AsideFile(file, slot);
    // Without MOVEFILE_REPLACE_EXISTING the move fails rather than replace.
    if (::MoveFileExW(file.c_str(), aside.c_str(), 0)) return aside;
    const auto error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
    why = std::system_category().message(static_cast<int>(error));
    return std::nullopt;
  }
  why = "every name up to .corrupt-" + std::to_string(kMaxAsideSlots) + " is taken";
  return std::nullopt;
}

void Mirror() {}

}  // namespace kick::prefs_files
