#include "platform/prefs_format.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json_read.h"

namespace kick::prefs_format {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::int64_t kFormatVersion = 1;
// A parser message can quote a whole (up to 1 MiB) token; the log gets the
// start of it.
constexpr std::size_t kMaxReasonChars = 200;
// Folder entries are at most 255 bytes; the longest suffix (".tmp-" and two
// 20-digit numbers) takes 46 of them.
constexpr std::size_t kMaxStemBytes = 200;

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

// One entry from the file, or nothing if it is not a number this store can
// hold; such entries are skipped on their own so the rest still loads.
std::optional<Value> ParseValue(const Json& value) {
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

// The whole-file reader through nlohmann's tree: slow (the tree costs some
// 30 ms a megabyte), but it is what a store's refusal is explained by, so a
// damaged store is told in the same words whichever reader found it.
bool ParseStoreTree(std::string_view bytes, Values& values, int& ignored, std::string& why) {
  if (bytes.size() > kMaxStoreBytes) {
    why = "larger than 1 MiB";
    return false;
  }
  std::optional<Json> doc = ParseJson(bytes, &why, kMaxStoreJsonDepth);
  if (!doc) return false;
  if (!doc->is_object()) {
    why = "top level is not a JSON object";
    return false;
  }
  const auto version = doc->find("version");
  if (version == doc->end()) {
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
  const auto entries = doc->find("values");
  if (entries == doc->end() || !entries->is_object()) {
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

// Reads a store's entries straight into the map as nlohmann's parser meets
// them: no tree, and one comparison a key for the sorted file the game
// writes. It refuses what the tree reader refuses (nesting, values, keys
// given twice in any object, the parser's own errors) and stops at the first;
// the shape of the file (top level, "version", "values") is judged at the end,
// in the tree reader's order.
class StoreReader {
 public:
  using Number = Json::number_integer_t;
  using Unsigned = Json::number_unsigned_t;
  using Float = Json::number_float_t;
  using String = Json::string_t;

  explicit StoreReader(Values& values) : values_(values) {}

  bool null() { return Other(); }
  bool boolean(bool) { return Other(); }
  bool string(String&) { return Other(); }
  bool binary(Json::binary_t&) { return Other(); }
  bool number_integer(Number number) {
    if (!Enter()) return false;
    if (place_ == Place::kVersion) version_ = number == kFormatVersion ? Version::kSupported : Version::kOther;
    if (place_ == Place::kVersion && version_ == Version::kOther) versionText_ = std::to_string(number);
    if (place_ == Place::kEntry) {
      if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return Ignore();
      return Keep(static_cast<std::int32_t>(number));
    }
    return true;
  }
  bool number_unsigned(Unsigned number) {
    if (!Enter()) return false;
    if (place_ == Place::kVersion) {
      version_ = number == static_cast<Unsigned>(kFormatVersion) ? Version::kSupported : Version::kOther;
      if (version_ == Version::kOther) versionText_ = std::to_string(number);
    }
    if (place_ == Place::kEntry) {
      if (number > static_cast<Unsigned>(std::numeric_limits<std::int32_t>::max())) return Ignore();
      return Keep(static_cast<std::int32_t>(number));
    }
    return true;
  }
  bool number_float(Float number, const String&) {
    if (!Enter()) return false;
    if (place_ == Place::kEntry) {
      if (const auto parsed = ToFloat(number)) return Keep(*parsed);
      return Ignore();
    }
    return true;
  }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(String& key) {
    Frame& frame = frames_.back();
    if (frame.entries) {
      // The game writes its keys in order, so a key past the last is new.
      const bool seen = (!ignoredKeys_.empty() && ignoredKeys_.count(key) > 0) ||
                        (!values_.empty() && !(values_.rbegin()->first < key) && values_.count(key) > 0);
      if (seen) return Repeated(key);
      entryKey_ = std::move(key);
      return true;
    }
    if (!frame.keys.insert(key).second) return Repeated(key);
    if (frames_.size() == 1) topKey_ = std::move(key);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
    why_ = error.what();
    return false;
  }

  // After a parse that went through: the shape the tree reader asks for.
  bool Shaped() {
    if (version_ == Version::kMissing) {
      why_ = "no \"version\"";
    } else if (version_ == Version::kNotInteger) {
      why_ = "\"version\" is not an integer";
    } else if (version_ == Version::kOther) {
      why_ = "unsupported \"version\" " + versionText_;
    } else if (!valuesObject_) {
      why_ = "\"values\" is missing or not a JSON object";
    } else {
      return true;
    }
    return false;
  }
  int ignored() const { return ignored_; }
  const std::string& why() const { return why_; }

 private:
  enum class Place { kTop, kVersion, kValues, kEntry, kElsewhere };
  enum class Version { kMissing, kSupported, kOther, kNotInteger };
  struct Frame {
    bool object = false;
    // The object under "values": its keys are the map's and ignoredKeys_.
    bool entries = false;
    std::set<std::string, std::less<>> keys;
  };

  // Counts the value about to be read and says where it stands.
  bool Enter() {
    if (++count_ > kMaxJsonValues) {
      why_ = "more than " + std::to_string(kMaxJsonValues) + " values";
      return false;
    }
    if (frames_.empty()) {
      place_ = Place::kTop;
    } else if (frames_.back().entries) {
      place_ = Place::kEntry;
    } else if (frames_.size() == 1 && frames_.back().object) {
      place_ = topKey_ == "version" ? Place::kVersion : topKey_ == "values" ? Place::kValues : Place::kElsewhere;
    } else {
      place_ = Place::kElsewhere;
    }
    // A "version" that is a number has been told apart by the caller.
    if (place_ == Place::kVersion) version_ = Version::kNotInteger;
    return true;
  }
  bool Other() {
    if (!Enter()) return false;
    if (place_ == Place::kTop) return NotAnObject();
    return place_ == Place::kEntry ? Ignore() : true;
  }
  bool Open(bool object) {
    if (!Enter()) return false;
    if (place_ == Place::kTop && !object) return NotAnObject();
    if (frames_.size() >= static_cast<std::size_t>(kMaxStoreJsonDepth)) {
      why_ = "nested deeper than " + std::to_string(kMaxStoreJsonDepth) + " levels";
      return false;
    }
    if (place_ == Place::kEntry && !Ignore()) return false;
    const bool entries = place_ == Place::kValues && object;
    if (place_ == Place::kValues) valuesObject_ = entries;
    frames_.push_back(Frame{object, entries, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }
  bool Keep(Value value) {
    values_.emplace_hint(values_.end(), std::move(entryKey_), value);
    return true;
  }
  bool Ignore() {
    ++ignored_;
    ignoredKeys_.insert(std::move(entryKey_));
    return true;
  }
  bool NotAnObject() {
    why_ = "top level is not a JSON object";
    return false;
  }
  bool Repeated(std::string_view key) {
    why_ = "the key \"" + std::string(key.substr(0, 100)) + "\" appears twice in one object";
    return false;
  }

  Values& values_;
  std::vector<Frame> frames_;
  std::set<std::string, std::less<>> ignoredKeys_;
  std::string topKey_;
  std::string entryKey_;
  std::string versionText_;
  std::string why_;
  std::size_t count_ = 0;
  Place place_ = Place::kTop;
  Version version_ = Version::kMissing;
  bool valuesObject_ = false;
  int ignored_ = 0;
};

bool ParseStoreOrThrow(std::string_view bytes, Values& values, int& ignored, std::string& why) {
  if (bytes.size() > kMaxStoreBytes) {
    why = "larger than 1 MiB";
    return false;
  }
  Values read;
  StoreReader reader(read);
  // The parser takes a NUL byte for the end of the text and would accept
  // whatever follows it unread.
  if (bytes.find('\0') == std::string_view::npos &&
      Json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &reader) && reader.Shaped()) {
    values = std::move(read);
    ignored = reader.ignored();
    return true;
  }
  // Refused: told as the tree reader tells it, which also places nesting and
  // NUL bytes by line and column. Only a key given twice under two spellings
  // ("a" and "\u0061") gets past the tree reader, and the reader's own words
  // say it.
  Values unused;
  int unusedIgnored = 0;
  if (!ParseStoreTree(bytes, unused, unusedIgnored, why)) return false;
  why = reader.why().empty() ? "unreadable store" : reader.why();
  return false;
}

// JSON's escapes for a key already known to be UTF-8.
void AppendKey(std::string& out, std::string_view key) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const bool plain = std::none_of(key.begin(), key.end(), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
  if (plain) {
    out.append(key);
    out.push_back('"');
    return;
  }
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20) {
      out += "\\u00";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

// The shortest text that reads back as exactly this value, and as a float
// when it is one: a whole float gets ".0" ("1.0"), 1e20 stays "1e+20".
void AppendValue(std::string& out, const Value& value) {
  char text[64];
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    const auto printed = std::to_chars(text, text + sizeof text, *number);
    out.append(text, printed.ptr);
    return;
  }
  const float number = std::get<float>(value);
  auto printed = std::to_chars(text, text + sizeof text, number);
  // The reader takes the text as a double and rounds that to a float; where
  // the two roundings part (7.038531e-26 is one, of the 2 billion positive
  // floats), the double that is exactly this float is written instead.
  double reread = 0;
  const auto back = std::from_chars(text, printed.ptr, reread);
  if (back.ec != std::errc{} || ToFloat(reread) != number || std::signbit(reread) != std::signbit(number))
    printed = std::to_chars(text, text + sizeof text, static_cast<double>(number));
  const std::string_view shown(text, static_cast<std::size_t>(printed.ptr - text));
  out += shown;
  if (shown.find_first_of(".e") == std::string_view::npos) out += ".0";
}

std::string_view Stem(const fs::path& file, std::string& storage) {
  storage = file.filename().string();
  if (storage.size() > kMaxStemBytes) storage.resize(kMaxStemBytes);
  return storage;
}

}  // namespace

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

bool IsSavableKey(std::string_view key) {
  // nlohmann refuses to serialise strings that are not UTF-8, and so is the
  // judge of what its parser will read back.
  try {
    (void)Json(std::string(key)).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

bool SameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* number = std::get_if<std::int32_t>(&a)) return *number == std::get<std::int32_t>(b);
  // Bitwise, so that 0.0 and -0.0 count as different choices.
  return std::bit_cast<std::uint32_t>(std::get<float>(a)) == std::bit_cast<std::uint32_t>(std::get<float>(b));
}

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

std::string Serialize(const Values& values) {
  std::string out;
  out.reserve(64 + values.size() * 32);
  out += "{\"version\":" + std::to_string(kFormatVersion) + ",\"values\":{";
  bool first = true;
  for (const auto& [key, value] : values) {
    out += first ? "\n" : ",\n";
    first = false;
    AppendKey(out, key);
    out.push_back(':');
    AppendValue(out, value);
  }
  out += "\n}}\n";
  return out;
}

std::size_t EntryBytes(std::string_view key, const Value& value) {
  std::string out;
  AppendKey(out, key);
  AppendValue(out, value);
  return out.size() + 3;
}

std::string TempName(const fs::path& file, std::uint64_t pid, unsigned long long counter) {
  std::string storage;
  return std::string(Stem(file, storage)) + ".tmp-" + std::to_string(pid) + "-" + std::to_string(counter);
}

fs::path LockFile(const fs::path& file) {
  std::string storage;
  return FolderOf(file) / (std::string(Stem(file, storage)) + ".lock");
}

fs::path AsideFile(const fs::path& file, int slot) {
  std::string storage;
  return FolderOf(file) / (std::string(Stem(file, storage)) + ".corrupt-" + std::to_string(slot));
}

std::optional<std::uint64_t> TempOwner(std::string_view name, const fs::path& file) {
  std::string storage;
  const std::string_view stem = Stem(file, storage);
  constexpr std::string_view kMarker = ".tmp-";
  if (stem.empty() || name.size() <= stem.size() + kMarker.size() || !name.starts_with(stem)) return std::nullopt;
  name.remove_prefix(stem.size());
  if (!name.starts_with(kMarker)) return std::nullopt;
  name.remove_prefix(kMarker.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view pidDigits = name.substr(0, dash);
  const std::string_view counterDigits = name.substr(dash + 1);
  const auto allDigits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!allDigits(pidDigits) || !allDigits(counterDigits)) return std::nullopt;
  std::uint64_t pid = 0;
  const auto parsed = std::from_chars(pidDigits.data(), pidDigits.data() + pidDigits.size(), pid);
  if (parsed.ec != std::errc{}) return std::numeric_limits<std::uint64_t>::max();
  return pid;
}

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace kick::prefs_format
