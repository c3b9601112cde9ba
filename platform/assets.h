#pragma once
/// The asset root: every file the game loads comes from here, through SDL's
/// bounded reads of regular files (platform/file_read.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_read.h"
#include "platform/limits.h"

namespace kick {

class AssetStore {
 public:
  explicit AssetStore(std::filesystem::path root = {}) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }
  void SetRoot(std::filesystem::path root) { root_ = std::move(root); }

  /// A relative path that stays inside the root: no absolute paths, no "..",
  /// so that scene data can never reach files outside the game's assets.
  static bool IsSafeRelative(std::string_view rel);
  /// Full path of an asset, or nothing when the name is unsafe.
  std::optional<std::filesystem::path> Resolve(std::string_view rel) const;
  bool Exists(std::string_view rel) const;
  /// Whole file contents, or nothing when it is missing, unreadable, not a
  /// regular file or larger than `maxBytes` (`failure` says which).
  std::optional<std::string> Read(std::string_view rel, std::size_t maxBytes = limits::kMaxAssetBytes,
                                  ReadFailure* failure = nullptr) const;
  /// At most the first `bytes` bytes of the file (checking what kind of file it is).
  std::optional<std::string> ReadHead(std::string_view rel, std::size_t bytes) const;

  /// Where assets live when nothing says otherwise: "assets" next to the executable.
  static std::filesystem::path DefaultRoot();

 private:
  std::filesystem::path root_;
};

}  // namespace kick
