/*
 * Numbers textures from one counter that starts at 1, so the default serial 0 is never handed out,
 * and logs a failed path only the first time.
 */
#include "platform/sdl/texture_cache.h"

#include "platform/log.h"

namespace kick {

namespace {
std::uint64_t g_lastTextureSerial = 0;
}  // namespace

std::uint64_t NextTextureSerial() { return ++g_lastTextureSerial; }
std::uint64_t LastTextureSerial() { return g_lastTextureSerial; }

void LoadFailures::Note(const std::string& what, const std::string& path) {
  if (!failed_.insert(path).second) return;
  const char* why = SDL_GetError();
  log_.Line("Cannot load " + what + " \"" + path + "\": " + (why && *why ? why : "unknown error"));
}

}  // namespace kick
