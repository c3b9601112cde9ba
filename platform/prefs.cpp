#include "platform/prefs.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_read.h"
#include "platform/prefs_files.h"

namespace kick {
namespace {

namespace fs = std::filesystem;
using namespace prefs_format;

}  // namespace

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
  // Under the lock no other copy of the game is halfway through a save.
  const prefs_files::Lock lock(file_);
  try {
    const prefs_files::Sweep sweep = prefs_files::RemoveLeftoverTemps(file_);
    if (sweep.removed > 0 || sweep.failed > 0) {
      Log("prefs: " + Quoted(file_) + ": removed " + std::to_string(sweep.removed) +
          " temporary file(s) left by interrupted saves" +
          (sweep.failed > 0 ? ", could not remove " + std::to_string(sweep.failed) : std::string()));
    }
  } catch (...) {
    // Tidying up is not worth failing the start for.
  }
  ReadFailure failure;
  const std::optional<std::string> bytes = ReadRegularFile(file_, kMaxStoreBytes, &failure);
  std::string why;
  if (bytes) {
    Values values;
    int ignored = 0;
    if (ParseStore(*bytes, values, ignored, why)) {
      values_ = std::move(values);
      lastBytes_ = *bytes;
      if (ignored > 0) {
        Log("prefs: " + Quoted(file_) + ": ignored " + std::to_string(ignored) +
            (ignored == 1 ? " entry that is not a 32-bit number" : " entries that are not 32-bit numbers"));
      }
      return;
    }
  } else if (failure.missing) {
    return;
  } else if (failure.notRegular) {
    // Nothing to preserve or parse, and writes will fail for the same
    // reason: report it now, once, and not again on every change.
    Log("prefs: " + Quoted(file_) + ": " + failure.why + "; choices are kept in memory only");
    failureReported_ = true;
    diskStale_ = true;
    return;
  } else {
    why = failure.why;
  }

  std::string asideWhy;
  if (const auto aside = prefs_files::MoveAside(file_, asideWhy)) {
    Log("prefs: " + Quoted(file_) + ": unreadable store (" + Reason(why) + "); moved aside to " + Quoted(*aside) +
        ", starting from defaults");
    // Or every later visit would find the same damaged store again.
    prefs_files::Mirror();
  } else {
    // Writing now would destroy the only copy of whatever the player had.
    persist_ = false;
    Log("prefs: " + Quoted(file_) + ": unreadable store (" + Reason(why) + "); cannot move it aside (" +
        Printable(asideWhy) + "), so it is left as is and choices are kept in memory only");
  }
}

Values PrefStore::ValuesOnDisk(const std::optional<std::string>& bytes, const ReadFailure& failure, bool unchanged,
                               std::string& why) {
  // Nothing there, or only what this process last saw: what it holds is
  // what the file holds.
  if (unchanged) return SavedValues();
  if (!bytes) {
    if (failure.notRegular) why = failure.why;
    return SavedValues();
  }
  Values disk;
  int ignored = 0;
  std::string readWhy;
  if (ParseStore(*bytes, disk, ignored, readWhy)) return disk;
  // Someone left a damaged store since: its bytes are kept aside, as at a
  // start, and this process's values become the store.
  std::string asideWhy;
  if (const auto aside = prefs_files::MoveAside(file_, asideWhy)) {
    Log("prefs: " + Quoted(file_) + ": unreadable store (" + Reason(readWhy) + "); moved aside to " +
        Quoted(*aside));
  } else {
    why = "the store on disk is unreadable and cannot be moved aside (" + Printable(asideWhy) + ")";
  }
  return SavedValues();
}

Values PrefStore::SavedValues() const {
  Values saved = values_;
  for (const std::string& key : memoryOnly_) saved.erase(key);
  for (const std::string& key : pendingNew_) saved.erase(key);
  return saved;
}

std::string PrefStore::FitToFile(Values& merged, const std::set<std::string, std::less<>>& notOnDisk) {
  std::string text = Serialize(merged);
  if (text.size() <= kMaxStoreBytes) return text;
  // New keys that would take the store past what the reader takes stay in
  // memory, largest first, so every other choice is still saved.
  std::vector<std::pair<std::size_t, std::string>> fresh;
  for (const std::string& key : notOnDisk) fresh.emplace_back(EntryBytes(key, merged.at(key)), key);
  std::sort(fresh.begin(), fresh.end(), std::greater<>());
  std::size_t size = text.size();
  for (const auto& [bytes, key] : fresh) {
    if (size <= kMaxStoreBytes) break;
    merged.erase(key);
    pending_.erase(key);
    pendingNew_.erase(key);
    memoryOnly_.insert(key);
    size = size > bytes ? size - bytes : 0;
    if (!fullReported_) {
      fullReported_ = true;
      Log("prefs: " + Quoted(file_) + ": the store is full (1 MiB); the new key \"" + Reason(key) +
          "\" and any other that does not fit are kept for this session only");
    }
  }
  return Serialize(merged);
}

void PrefStore::Persist() {
  if (!persist_) return;
  // Success is only ever the writer saying so; anything thrown on the way is
  // a failure, with or without a message.
  std::string why = "unexpected error";
  bool saved = false;
  try {
    const prefs_files::Lock lock(file_);
    why.clear();
    // Whether anyone saved since this process last read or wrote the file, by
    // its bytes (reading a megabyte costs little; parsing it is what is slow).
    ReadFailure failure;
    const std::optional<std::string> onDisk = ReadRegularFile(file_, kMaxStoreBytes, &failure);
    const bool unchanged = onDisk ? lastBytes_ && *onDisk == *lastBytes_ : failure.missing;
    if (memoryOnly_.empty() && unchanged) {
      // The common case, whatever else the store holds: nobody else saved
      // since, so memory is the file plus this process's changes, written as
      // it is without a copy.
      const std::string text = Serialize(values_);
      if (text.size() <= kMaxStoreBytes) {
        why = prefs_files::WriteAtomically(file_, text);
        if (why.empty()) {
          saved = true;
          pending_.clear();
          pendingNew_.clear();
          lastBytes_ = text;
        }
        why = saved ? std::string() : why;
      }
    }
    // Taken over as it is: a copy of a megabyte's map costs more than its parse.
    Values merged = saved || !why.empty() ? Values() : ValuesOnDisk(onDisk, failure, unchanged, why);
    if (!saved && why.empty()) {
      std::set<std::string, std::less<>> notOnDisk;
      for (const std::string& key : pending_) {
        const auto found = values_.find(key);
        if (found == values_.end()) continue;
        const auto [entry, added] = merged.insert_or_assign(key, found->second);
        if (added) notOnDisk.insert(key);
      }
      const std::string text = FitToFile(merged, notOnDisk);
      if (pending_.empty()) {
        // Only keys that stay in memory changed: the file already holds the rest.
        saved = true;
      } else if (text.size() > kMaxStoreBytes) {
        why = "the store would be larger than 1 MiB";
      } else {
        why = prefs_files::WriteAtomically(file_, text);
        saved = why.empty();
        if (saved) lastBytes_ = text;
      }
      if (saved) {
        for (const std::string& key : memoryOnly_) merged.insert_or_assign(key, values_.at(key));
        values_ = std::move(merged);
        pending_.clear();
        pendingNew_.clear();
      }
    }
  } catch (const std::exception& error) {
    why = error.what();
  } catch (...) {
  }
  if (saved) {
    prefs_files::Mirror();
    diskStale_ = false;
    failureReported_ = false;
    return;
  }
  if (why.empty()) why = "unexpected error";
  diskStale_ = true;
  if (!failureReported_) {
    failureReported_ = true;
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
    if (!diskStale_ && SameValue(found->second, value)) return;
    found->second = value;
  } else {
    values_.emplace(std::string(key), value);
    if (!memoryOnly_.count(key)) pendingNew_.emplace(key);
  }
  pending_.emplace(key);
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
  if (const char* fromEnv = std::getenv("KICKABOUT_PREFS"); fromEnv != nullptr && *fromEnv != '\0') {
    return std::filesystem::path(fromEnv);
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
