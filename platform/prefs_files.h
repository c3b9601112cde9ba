#pragma once
/// The preference store's file system operations, one implementation per
/// platform (prefs_files_posix.cpp, prefs_files_windows.cpp,
/// prefs_files_emscripten.cpp); the store's rules (platform/prefs.cpp) are the
/// same on all of them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kick::prefs_files {

/// How many temp names to try if stale temp files from an earlier crash with
/// the same pid are in the way.
inline constexpr int kMaxTempAttempts = 100;
/// How many `.corrupt-N` names to try before giving up on moving a store aside.
inline constexpr int kMaxAsideSlots = 1000;
/// A save holds the lock for milliseconds, or for as long as a busy disk
/// takes to sync; one that holds it longer than this has hung.
inline constexpr auto kLockPatience = std::chrono::seconds(5);

/// Holds the advisory lock of the store `file` (a lock file beside it, gone
/// again once released) for as long as it lives. A lock that cannot be had
/// within 5 s (a folder that takes no new file, a process that hangs
/// holding it) is not waited for: `held()` is false and the caller goes on
/// unlocked, as a store without a second process would.
class Lock {
 public:
  explicit Lock(const std::filesystem::path& file);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool held() const { return held_; }

 private:
  std::filesystem::path path_;
  std::intptr_t handle_ = -1;
  bool held_ = false;
};

/// Writes `text` as the new store at `target`: a temporary file beside it,
/// created exclusively and never through a link, synced, then renamed over
/// the target inside the folder. Returns an empty string on success, else
/// why the write failed; on failure the target is untouched and no temporary
/// file is left behind. A target that is a folder or another kind of special
/// file is refused; a link at the target is replaced, not followed.
std::string WriteAtomically(const std::filesystem::path& target, const std::string& text);

/// Renames a damaged store to the first free `<file>.corrupt-N`, never
/// replacing an existing file. Returns the new name, or nothing with `why` set.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string& why);

struct Sweep {
  int removed = 0;
  int failed = 0;
};
/// Deletes the temporary files that interrupted writes left beside `file`:
/// regular files of the store's own temporary name, no larger than a store
/// may be, whose writer is gone: its process has ended, or the process of
/// that id now runs another program (ids are reused).
Sweep RemoveLeftoverTemps(const std::filesystem::path& file);

/// This process, as temporary names carry it.
std::uint64_t ProcessId();

/// After a save or a store moved aside: where the platform keeps the folder
/// somewhere else as well (the browser's storage), copies it there.
void Mirror();

}  // namespace kick::prefs_files
