/*
 * Opens or reads a file only if it is regular and, unless just its head is wanted, within a size
 * cap. On POSIX systems the file is opened first and the checks are made on the descriptor, so
 * what was checked is what gets read even if the path changes meanwhile. Elsewhere, and for SDL
 * streams under Emscripten, the path is checked by name and then opened. Failures come back as an
 * empty result, with the reason in an optional ReadFailure that success leaves untouched.
 */
#include "platform/file_read.h"

#include <SDL.h>

#include <exception>
#include <new>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__) || defined(__EMSCRIPTEN__)
#define KICK_FILE_READ_POSIX 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#else
#define KICK_FILE_READ_POSIX 0
#include <fstream>
#endif

namespace kick {
namespace {

// Replaces the whole record, so no flag from an earlier failure lingers. A null pointer means the
// caller does not want the reason.
void Set(ReadFailure* failure, std::string why, bool missing = false, bool notRegular = false) {
  if (failure) *failure = {std::move(why), missing, notRegular};
}

#if KICK_FILE_READ_POSIX

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

// The file open for reading once it is known to be a regular file within the
// size; -1 otherwise. O_NONBLOCK keeps the open itself from waiting on a FIFO
// for a writer; it means nothing to a regular file, and is cleared anyway.
int OpenChecked(const std::filesystem::path& file, std::size_t maxBytes, bool headOnly, std::size_t* size,
                ReadFailure* failure) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    // ENOTDIR means a part of the path before the last is not a folder, so nothing can be at the
    // path either.
    Set(failure, std::generic_category().message(error), error == ENOENT || error == ENOTDIR);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    Set(failure, "cannot look at it: " + std::generic_category().message(errno));
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    Set(failure, std::string(KindOf(info.st_mode)) + ", not a regular file", false, true);
    ::close(fd);
    return -1;
  }
  // Compared in the widest unsigned type, so a large size is not cut short where size_t has 32
  // bits.
  if (!headOnly && (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes)) {
    Set(failure, "larger than " + ByteCount(maxBytes));
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *size = static_cast<std::size_t>(info.st_size);
  // The caller now owns the descriptor; the failure paths above closed it themselves.
  return fd;
}

#endif

}  // namespace

std::string ByteCount(std::size_t bytes) {
  // Only exact multiples get a larger unit, so the text never rounds: 1048576 gives "1 MiB",
  // 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           ReadFailure* failure, bool headOnly) {
  try {
#if KICK_FILE_READ_POSIX
    std::size_t size = 0;
    const int fd = OpenChecked(file, maxBytes, headOnly, &size, failure);
    if (fd < 0) return std::nullopt;
    std::string out;
    // The size said is a hint (the file may change while it is read); the cap
    // is what holds.
    out.reserve(std::min(size, maxBytes));
    char buffer[16384];
    for (;;) {
      // A whole read may take one byte past the cap, which is how a file that grew after the size
      // check is noticed: with a cap of 100 it stops at 101 bytes and fails below. A head read
      // stops at exactly 100.
      const std::size_t room = maxBytes + (headOnly ? 0 : 1) - out.size();
      if (room == 0) break;
      const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, room));
      if (got == 0) break;
      if (got < 0) {
        // A signal interrupted the call before any data came, so the read is simply tried again.
        if (errno == EINTR) continue;
        Set(failure, "read error: " + std::generic_category().message(errno));
        ::close(fd);
        return std::nullopt;
      }
      out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (out.size() > maxBytes) {
      Set(failure, "larger than " + ByteCount(maxBytes));
      return std::nullopt;
    }
    return out;
#else
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Tested before ec, which may also be set for a missing file; otherwise the missing flag would
    // be lost.
    if (status.type() == std::filesystem::file_type::not_found) {
      Set(failure, "no such file", true);
      return std::nullopt;
    }
    if (ec || !std::filesystem::is_regular_file(status)) {
      Set(failure,
          ec ? ec.message()
             : std::filesystem::is_directory(status) ? "is a folder, not a regular file" : "is not a regular file",
          false, !ec);
      return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      Set(failure, "cannot open");
      return std::nullopt;
    }
    std::string out;
    char buffer[16384];
    // Whole buffers are read, so the text can overshoot the cap: with a cap of 20000, a 50000 byte
    // file stops at 32768, and a head read is then cut to 20000. The last, short read ends the
    // loop, yet gcount still counts its bytes.
    while (in && out.size() <= maxBytes) {
      in.read(buffer, sizeof buffer);
      out.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets the fail bit too, so only bad() tells a real read error.
    if (in.bad()) {
      Set(failure, "read error");
      return std::nullopt;
    }
    if (out.size() > maxBytes) {
      if (headOnly) {
        out.resize(maxBytes);
        return out;
      }
      Set(failure, "larger than " + ByteCount(maxBytes));
      return std::nullopt;
    }
    return out;
#endif
  } catch (const std::bad_alloc&) {
    Set(failure, "out of memory");
  } catch (const std::exception& e) {
    Set(failure, e.what());
  }
  return std::nullopt;
}

SDL_RWops* OpenRegularFile(const std::filesystem::path& file, std::size_t maxBytes, ReadFailure* failure) {
#if KICK_FILE_READ_POSIX && !defined(__EMSCRIPTEN__)
  std::size_t size = 0;
  const int fd = OpenChecked(file, maxBytes, false, &size, failure);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    Set(failure, std::generic_category().message(errno));
    ::close(fd);
    return nullptr;
  }
  // SDL_TRUE hands the C stream to the SDL one, so closing the result closes the stream and its
  // descriptor.
  SDL_RWops* rw = SDL_RWFromFP(stream, SDL_TRUE);
  if (!rw) {
    Set(failure, SDL_GetError());
    // The stream took over the descriptor in fdopen, so this closes both.
    std::fclose(stream);
  }
  return rw;
#else
  // Where SDL cannot take a C stream, the file is looked at by name first.
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    Set(failure, "no such file", true);
    return nullptr;
  }
  if (ec || !std::filesystem::is_regular_file(status)) {
    Set(failure, ec ? ec.message() : "is not a regular file");
    return nullptr;
  }
  // On error file_size returns the largest value, so either test can lead here; ec decides which
  // reason is given.
  if (std::filesystem::file_size(file, ec) > maxBytes || ec) {
    Set(failure, ec ? ec.message() : "larger than " + ByteCount(maxBytes));
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
  if (!rw) Set(failure, SDL_GetError());
  return rw;
#endif
}

}  // namespace kick
