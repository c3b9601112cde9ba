// 16-bit PCM mono WAV encoding. Bytes are assembled explicitly in
// little-endian order, so the files are identical whatever the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp.hpp"

namespace soundgen {

// Converts [-1, 1] floats to 16-bit, clamping anything outside so a stray
// overshoot saturates instead of wrapping around to the opposite sign.
std::int16_t toPcm16(float sample);

std::vector<std::uint8_t> encodeWav(const Buffer& samples, int sampleRate = kSampleRate);

// Writes through a temporary file and renames it into place, so an
// interrupted build never leaves a truncated asset behind. Returns false and
// fills error on failure.
bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace soundgen
