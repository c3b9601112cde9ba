#pragma once
/// The preference store's file format and names, the same on every platform:
/// what its bytes mean, how its values are written, and which files beside it
/// are its own (platform/prefs.h tells the rules).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kick::prefs_format {

using Value = std::variant<std::int32_t, float>;
using Values = std::map<std::string, Value, std::less<>>;

/// The reader refuses a larger store; the writer never writes one.
inline constexpr std::size_t kMaxStoreBytes = 1u << 20;

/// Log lines stay one line each, whatever bytes a path or key carries.
std::string Printable(std::string_view text);
std::string Quoted(const std::filesystem::path& path);
/// At most 200 printable characters of `why`.
std::string Reason(std::string_view why);

/// Whether `key` can be written and read back (valid UTF-8).
bool IsSavableKey(std::string_view key);
bool SameValue(const Value& a, const Value& b);

/// Fills `values` from a store's bytes, or says in `why` why the bytes are
/// not a store. `ignored` counts entries skipped on their own (not a number
/// the store can hold). Never throws.
bool ParseStore(std::string_view bytes, Values& values, int& ignored, std::string& why);

/// The store's bytes for `values`: compact, keys in order, one entry a line
/// so that the file still reads well. Keys must be savable and floats finite
/// (the setters see to both), so what is written always reads back the same.
std::string Serialize(const Values& values);
/// What one entry adds to Serialize's bytes.
std::size_t EntryBytes(std::string_view key, const Value& value);

/// Names beside the store `file`: its temporary files
/// (`<name>.tmp-<pid>-<n>`), its lock (`<name>.lock`) and where a damaged
/// store is moved (`<name>.corrupt-<n>`). A name too long to take a suffix
/// within a folder entry's 255 bytes is shortened for these.
std::string TempName(const std::filesystem::path& file, std::uint64_t pid, unsigned long long counter);
std::filesystem::path LockFile(const std::filesystem::path& file);
std::filesystem::path AsideFile(const std::filesystem::path& file, int slot);
/// The pid in `name` if it is one of `file`'s temporary files. A pid too
/// large to parse is no process at all and comes back as the largest value.
std::optional<std::uint64_t> TempOwner(std::string_view name, const std::filesystem::path& file);
/// The folder a store path lives in ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& file);

}  // namespace kick::prefs_format
