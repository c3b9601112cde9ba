/*
 * Flattens each message to one line, echoes it if wanted, stores it, then hands listeners a view
 * of the stored copy.
 */
#include "platform/log.h"

#include <algorithm>
#include <cstdio>

namespace kick {

void Log::Line(std::string_view text) {
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  lines_.push_back(line);
  for (auto& l : listeners_) l(lines_.back());
}

// Matches a whole stored line, not a part of one.
bool Log::Contains(std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l == text; });
}

}  // namespace kick
