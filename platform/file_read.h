#pragma once
/// Reading files the game did not write (scenes, templates, pictures, sounds,
/// scripts, the store): only regular files and only up to a size, so that a
/// FIFO, a device or a folder at the path is one clear failure, never a read
/// that blocks for ever or fills memory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

struct SDL_RWops;

namespace kick {

/// Why a file could not be read, as a short phrase ("no such file", "is a
/// FIFO, not a regular file", "larger than 16 MiB").
struct ReadFailure {
  std::string why;
  /// Nothing is at the path (or a folder on its way is missing).
  bool missing = false;
  /// Something is there, but not a regular file (a folder, a FIFO, a device).
  bool notRegular = false;
};

/// The whole file, if it is a regular file of at most `maxBytes`; with
/// `headOnly`, its first `maxBytes` bytes whatever its size. Never throws: an
/// allocation that fails is a failure like any other.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           ReadFailure* failure = nullptr, bool headOnly = false);

/// An SDL stream over the file if it is a regular file of at most `maxBytes`,
/// for decoders that read as they go (music); nullptr with the reason otherwise.
SDL_RWops* OpenRegularFile(const std::filesystem::path& file, std::size_t maxBytes, ReadFailure* failure = nullptr);

/// "16 MiB", "512 KiB", "100 bytes".
std::string ByteCount(std::size_t bytes);

}  // namespace kick
