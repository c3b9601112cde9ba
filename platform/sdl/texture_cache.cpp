#include "platform/sdl/texture_cache.h"

namespace kick {

namespace {
std::uint64_t g_lastTextureSerial = 0;
}  // namespace

std::uint64_t NextTextureSerial() { return ++g_lastTextureSerial; }
std::uint64_t LastTextureSerial() { return g_lastTextureSerial; }

}  // namespace kick
