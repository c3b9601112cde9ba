/*
 * Maps asset names to paths under one root and reads the files behind them. Exists, Read and
 * ReadHead go through Resolve first, so a name that IsSafeRelative refuses is not looked up on
 * disk.
 */
#include "platform/assets.h"

#include "platform/file_read.h"

#include <SDL.h>


namespace kick {

bool AssetStore::IsSafeRelative(std::string_view rel) {
  if (rel.empty() || rel.front() == '/' || rel.front() == '\\') return false;
  // On Windows a drive prefix such as "C:x" would replace the root when the paths are joined.
  if (rel.find('\0') != std::string_view::npos || rel.find(':') != std::string_view::npos) return false;
  std::filesystem::path p{std::string(rel)};
  // Compares whole path parts: "a/../b" is refused, while "a..b" passes.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::optional<std::filesystem::path> AssetStore::Resolve(std::string_view rel) const {
  if (!IsSafeRelative(rel)) return std::nullopt;
  return root_ / std::filesystem::path(std::string(rel));
}

bool AssetStore::Exists(std::string_view rel) const {
  auto p = Resolve(rel);
  std::error_code ec;
  // With the error code overload a failed query gives false instead of throwing.
  return p && std::filesystem::is_regular_file(*p, ec);
}

std::optional<std::string> AssetStore::ReadHead(std::string_view rel, std::size_t bytes) const {
  auto p = Resolve(rel);
  if (!p) return std::nullopt;
  return ReadRegularFile(*p, bytes, nullptr, true);
}

std::optional<std::string> AssetStore::Read(std::string_view rel, std::size_t maxBytes, ReadFailure* failure) const {
  auto p = Resolve(rel);
  if (!p) {
    if (failure) *failure = {"not a path inside the assets", false};
    return std::nullopt;
  }
  return ReadRegularFile(*p, maxBytes, failure);
}

std::filesystem::path AssetStore::DefaultRoot() {
  std::filesystem::path base;
  if (char* b = SDL_GetBasePath()) {
    // The path copies the text, so SDL's buffer can be freed next.
    base = b;
    SDL_free(b);
  } else {
    base = std::filesystem::current_path();
  }
  return base / "assets";
}

}  // namespace kick
