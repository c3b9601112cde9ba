#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_read.h"
#include "platform/prefs_format.h"

namespace kick {

/// The player's persisted choices (team picks, volume, ...), kept in one small
/// JSON file that survives restarts.
///
/// File format (keys sorted, one entry a line, no other spaces):
///   {"version":1,"values":{
///   "GameVolume":0.75,
///   "selectTeam":3
///   }}
/// The JSON number kind carries the type: an int is a JSON integer, a float is
/// always written with a fraction or exponent ("1.0", "0.75", "1e+20"), so it
/// reads back as a float even when its value is whole. Floats are written in
/// their shortest form that reads back to the identical float.
///
/// Durability: every change that alters the file is written as a complete new
/// file (`<file>.tmp-<pid>-<n>` in the same folder, created exclusively and
/// never through a link), synced, and renamed over the old one before the
/// setter returns, so a crash at any moment leaves either the old store or the
/// new one on disk. Temporary files that a crash left behind are removed when
/// a store is next opened: only regular files named exactly
/// `<file name>.tmp-<digits>-<digits>`, no larger than a store may be, whose
/// process is gone, is this one, or now runs another program; nothing else in
/// the folder is touched.
///
/// Sharing: two processes of the game (two windows, a window and a headless
/// run) may use one store. A save takes the store's advisory lock (a lock
/// file beside it, removed as the save ends), reads what is there, lays over
/// it the keys this process changed since its last save, and writes that; so
/// neither side's choices are lost, and each side sees the other's once it
/// saves. A file that holds the bytes this process last read or wrote is
/// not parsed again.
///
/// Size: the reader refuses a store larger than 1 MiB, and the writer never
/// writes one. A new key that would take the store past it is kept for the
/// session only (logged once), and every other choice is still saved.
///
/// Trouble never stops the game: a corrupt or unreadable store is logged in one
/// line, moved aside as `<file>.corrupt-N` (never overwriting anything), and the
/// store starts from defaults; a store that cannot be written is logged once
/// (until a write succeeds again) and the values live on in memory. Corrupt
/// means anything the reader refuses as a whole: larger than 1 MiB, brackets
/// nested deeper than 64 levels, anything the JSON parser rejects or throws
/// on (including numbers beyond a double, such as 1e999, text that is not
/// UTF-8, a NUL byte and a key given twice), a top level that is not an
/// object, or a missing or unknown "version" or "values". A readable store
/// with some entries the store cannot hold (not a number, an integer outside
/// int32, a number that rounds to an infinite float) keeps its other entries;
/// those are skipped and counted in one log line. No number is ever converted
/// outside its target's range. A link at the store's path is replaced by the
/// store on the first save: following it would write outside the folder.
///
/// Not thread-safe: use it from the game's main thread only.
class PrefStore {
 public:
  /// Receives one human-readable diagnostic line, without a trailing newline.
  /// May be empty (no logging). Called synchronously from the store's methods.
  using LogFn = std::function<void(std::string_view line)>;

  /// Opens (reads) the store at `file`. An empty path means memory only
  /// (nothing is read or written, nothing is logged). A missing file is not an
  /// error: the store starts empty and the first change creates the file.
  /// `log` is copied and kept for the store's lifetime. Removes leftover
  /// temporary files (see above) before reading. Never lets an exception out,
  /// whatever the file holds and even if `log` throws (the store swallows what
  /// its logger throws): problems are logged and the store starts from
  /// defaults. Should something unforeseen fail while reading, the file
  /// is left alone and choices are kept in memory only for this session.
  PrefStore(std::filesystem::path file, LogFn log);

  /// The int stored under `key`, or `fallback` if the key is absent or holds
  /// a float (a value of the other type is not a value of this one).
  std::int32_t GetInt(std::string_view key, std::int32_t fallback) const;

  /// The float stored under `key`, or `fallback` if the key is absent or
  /// holds an int.
  float GetFloat(std::string_view key, float fallback) const;

  /// True if `key` holds a value of either type.
  bool HasKey(std::string_view key) const;

  /// Stores `value` under `key` (replacing a value of either type) and writes
  /// the store to disk before returning (laid over what another process may
  /// have saved meanwhile). If the disk write fails or the store would be
  /// larger than the reader takes, the value is still kept in memory,
  /// the file on disk stays the last one written whole, and the next change
  /// retries the write. A key that is not valid UTF-8 could never be saved or
  /// read: such a call is refused (logged, nothing changes).
  void SetInt(std::string_view key, std::int32_t value);

  /// As SetInt, for a float. NaN and infinities are not storable in JSON: such
  /// a call is refused (logged, nothing changes).
  void SetFloat(std::string_view key, float value);

  /// The path given to the constructor (empty for a memory-only store).
  const std::filesystem::path& file() const;

  /// The default location: $KICKABOUT_PREFS if set and non-empty, else
  /// SDL_GetPrefPath("Kickabout", "Kickabout") + "prefs.json" (SDL creates
  /// that folder). Returns an empty path, meaning memory only, if SDL cannot
  /// give a folder, and says so in one log line. Safe to call before SDL_Init.
  static std::filesystem::path DefaultFile(LogFn log);

 private:
  using Value = prefs_format::Value;

  void Load();
  void Store(std::string_view key, Value value);
  void Persist();
  // What the save lays this process's changes over: the file as it is now.
  prefs_format::Values ValuesOnDisk(const std::optional<std::string>& bytes, const ReadFailure& failure,
                                    bool unchanged, std::string& why);
  // What of memory belongs in the file: all but the keys kept in memory only.
  prefs_format::Values SavedValues() const;
  // The bytes of `merged`, less those of the new keys (`notOnDisk`, the
  // changed keys the file did not hold) that would take it past the reader's
  // limit (those move to memoryOnly_).
  std::string FitToFile(prefs_format::Values& merged, const std::set<std::string, std::less<>>& notOnDisk);
  void Log(const std::string& line) const noexcept;

  std::filesystem::path file_;
  LogFn log_;
  prefs_format::Values values_;
  // Keys changed since the last save that reached the file.
  std::set<std::string, std::less<>> pending_;
  // Of those, the ones the file did not hold.
  std::set<std::string, std::less<>> pendingNew_;
  // New keys for which the file had no room: this session's only.
  std::set<std::string, std::less<>> memoryOnly_;
  // The file's bytes as this process last read or wrote them.
  std::optional<std::string> lastBytes_;
  // Off for memory-only stores and for a damaged store we could not move
  // aside: writing would destroy the only copy of its bytes.
  bool persist_ = true;
  // The file lags memory because the last write failed; an unchanged value
  // must then still trigger a write.
  bool diskStale_ = false;
  // A write problem has been logged; stay quiet until a write succeeds.
  bool failureReported_ = false;
  // A new key was kept from the file for its size; said once a session.
  bool fullReported_ = false;
};

}  // namespace kick
