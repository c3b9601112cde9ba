#pragma once
/// The diagnostic log: one line of text at a time, to standard output and to
/// every listener (tests and the script runner capture lines this way).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kick {

class Log {
 public:
  using Listener = std::function<void(std::string_view)>;

  /// Writes one line. Embedded newlines are replaced so one call is always one line.
  void Line(std::string_view text);
  /// Every line written so far, oldest first.
  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  /// Turns the copy to standard output off (tests keep their output quiet).
  void SetEcho(bool on) { echo_ = on; }
  void AddListener(Listener l) { listeners_.push_back(std::move(l)); }

 private:
  std::vector<std::string> lines_;
  std::vector<Listener> listeners_;
  bool echo_ = true;
};

}  // namespace kick
