#pragma once
/// Reading JSON the game did not write itself (scene files, shared templates):
/// never an exception out of the parser, never unbounded recursion.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kick {

/// Deeper than any file the game writes or ships (a scene nests objects about ten
/// deep). nlohmann-json copies and compares values recursively, so a file nested
/// hundreds of thousands deep would overflow the stack long after it parsed.
inline constexpr int kMaxJsonDepth = 100;
/// The preference store's own files nest two deep, and it reads nothing else:
/// a store nested deeper than this is damaged, not a store of the future.
inline constexpr int kMaxStoreJsonDepth = 64;
/// Values (numbers, strings, arrays, objects...) one text may hold: ten times
/// the largest file the game ships. The parsed tree costs some 40 bytes a
/// value, and the parser's tree cannot be let go of without memory of its own,
/// so running out in the middle of a parse must not be how a file is refused.
inline constexpr std::size_t kMaxJsonValues = 1000000;

/// Parses `text`; on failure returns nothing and sets `error` to one line
/// ("malformed JSON at line 2, column 14", "nested deeper than 100 levels at ...",
/// "number out of range at ...").
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error, int maxDepth = kMaxJsonDepth);

/// The offset of the bracket (outside strings) at which `text` first nests deeper
/// than `maxDepth`, or npos. Up to the first syntax error this is exactly the
/// nesting the parser would see, and the parser stops there, so no text that
/// passes can reach the parser deeper than `maxDepth`.
std::size_t NestingExceeds(std::string_view text, int maxDepth);

/// "line L, column C" of a byte offset, for messages.
std::string LineColumn(std::string_view text, std::size_t byte);

}  // namespace kick
