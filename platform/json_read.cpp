#include "platform/json_read.h"

#include <unordered_set>
#include <vector>

namespace kick {

std::size_t NestingExceeds(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string, so
      // brackets behind it stay uncounted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket can't push the depth below zero, which would allow extra levels
      // later.
      --depth;
    }
  }
  return std::string_view::npos;
}

// Columns count bytes, not characters.
std::string LineColumn(std::string_view text, std::size_t byte) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

namespace {

// The first key that an object of `text` (JSON the parser took) gives twice,
// by its bytes between the quotes. The parser itself keeps the last of them
// without a word.
std::optional<std::string_view> RepeatedKey(std::string_view text) {
  struct Frame {
    bool object;
    bool expectKey;
    std::unordered_set<std::string_view> keys;
  };
  std::vector<Frame> stack;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = i + 1;
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      if (!stack.empty() && stack.back().object && stack.back().expectKey) {
        const std::string_view key = text.substr(start, i - start);
        if (!stack.back().keys.insert(key).second) return key;
        stack.back().expectKey = false;
      }
    } else if (c == '{' || c == '[') {
      stack.push_back({c == '{', c == '{', {}});
    } else if ((c == '}' || c == ']') && !stack.empty()) {
      stack.pop_back();
    } else if (c == ',' && !stack.empty() && stack.back().object) {
      stack.back().expectKey = true;
    }
  }
  return std::nullopt;
}

// Whether `text` holds more than `most` values: every value but the first
// follows a comma or opens a container, outside strings.
bool ValuesExceed(std::string_view text, std::size_t most) {
  std::size_t values = 1;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if ((c == ',' || c == '[' || c == '{') && ++values > most) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error, int maxDepth) {
  if (const std::size_t at = NestingExceeds(text, maxDepth); at != std::string_view::npos) {
    *error = "nested deeper than " + std::to_string(maxDepth) + " levels at " + LineColumn(text, at);
    return std::nullopt;
  }
  // The parser takes a NUL byte for the end of the text and would accept
  // whatever follows it unread.
  if (const std::size_t at = text.find('\0'); at != std::string_view::npos) {
    *error = "a NUL byte at " + LineColumn(text, at);
    return std::nullopt;
  }
  if (ValuesExceed(text, kMaxJsonValues)) {
    *error = "more than " + std::to_string(kMaxJsonValues) + " values";
    return std::nullopt;
  }
  try {
    nlohmann::json doc = nlohmann::json::parse(text);
    // Of two values under one key the parser keeps the last; in a hand-written
    // file that is a mistake to show, not to guess at.
    if (const auto key = RepeatedKey(text)) {
      *error = "the key \"" + std::string(key->substr(0, 100)) + "\" appears twice in one object";
      return std::nullopt;
    }
    return doc;
  } catch (const nlohmann::json::parse_error& e) {
    *error = "malformed JSON at " + LineColumn(text, e.byte == 0 ? 0 : e.byte - 1);
  } catch (const nlohmann::json::out_of_range& e) {
    // A number too large for a double ("1e999") is refused by the parser itself.
    *error = "number out of range (" + std::string(e.what()) + ")";
  } catch (const nlohmann::json::exception& e) {
    *error = std::string("unreadable JSON (") + e.what() + ")";
  }
  return std::nullopt;
}

}  // namespace kick
