/*
 * Maps relative asset names to paths under one root and reads them through SDL. Both readers go
 * through Resolve, so a refused name yields nothing before a file is opened.
 */
#include "platform/assets.h"

#include <SDL.h>

#include <memory>

namespace kick {

bool AssetStore::IsSafeRelative(std::string_view rel) {
  if (rel.empty() || rel.front() == '/' || rel.front() == '\\') return false;
  // A NUL would cut the name short once it is passed on as a C string; a colon could introduce a
  // Windows drive such as "C:".
  if (rel.find('\0') != std::string_view::npos || rel.find(':') != std::string_view::npos) return false;
  std::filesystem::path p{std::string(rel)};
  // Compares whole path parts: "a/../b" is refused, while "a..b.png" passes.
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
  // Takes the error instead of an exception, so a failed lookup reads as false.
  std::error_code ec;
  return p && std::filesystem::is_regular_file(*p, ec);
}

std::optional<std::string> AssetStore::ReadHead(std::string_view rel, std::size_t bytes) const {
  auto p = Resolve(rel);
  if (!p) return std::nullopt;
  std::unique_ptr<SDL_RWops, int (*)(SDL_RWops*)> rw(SDL_RWFromFile(p->string().c_str(), "rb"), SDL_RWclose);
  if (!rw) return std::nullopt;
  std::string out(bytes, '\0');
  const size_t n = SDL_RWread(rw.get(), out.data(), 1, bytes);
  // A shorter file gives a shorter result: 10 bytes from a 10-byte file when 16 were asked for.
  out.resize(n);
  return out;
}

std::optional<std::string> AssetStore::Read(std::string_view rel) const {
  auto p = Resolve(rel);
  if (!p) return std::nullopt;
  std::unique_ptr<SDL_RWops, int (*)(SDL_RWops*)> rw(SDL_RWFromFile(p->string().c_str(), "rb"), SDL_RWclose);
  if (!rw) return std::nullopt;
  std::string out;
  // One read where the size is known (a full-screen picture is a megabyte),
  // then whatever the stream still gives, for streams that do not know it.
  if (const Sint64 size = SDL_RWsize(rw.get()); size > 0 && size <= (Sint64{1} << 30)) {
    out.resize(static_cast<std::size_t>(size));
    // Trims the buffer to the bytes really read, so the loop below appends directly after them.
    out.resize(SDL_RWread(rw.get(), out.data(), 1, out.size()));
  }
  char buf[16384];
  for (;;) {
    const size_t n = SDL_RWread(rw.get(), buf, 1, sizeof buf);
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

std::filesystem::path AssetStore::DefaultRoot() {
  std::filesystem::path base;
  if (char* b = SDL_GetBasePath()) {
    base = b;
    SDL_free(b);
  } else {
    // SDL may have no base path to give; the working directory then takes its place.
    base = std::filesystem::current_path();
  }
  return base / "assets";
}

}  // namespace kick
