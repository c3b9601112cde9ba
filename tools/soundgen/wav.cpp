/*
 * Turns a float buffer into the bytes of a mono 16-bit WAV, and puts byte vectors on disk. The
 * encoder writes a fixed 44-byte header, then converts the samples one by one in order. Encoding
 * touches no files and the disk step does not look at the bytes, so the two meet only in the
 * caller.
 */
#include "wav.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

namespace soundgen {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFFu));
}

// The array size of 5 admits four characters plus the terminator, which is not written.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::int16_t toPcm16(float sample) {
    // NaN would pass through the clamp and has no defined result in lround, so this test comes
    // first; infinities also become 0 instead of full scale.
    if (!std::isfinite(sample)) return 0;
    const double s = std::clamp(static_cast<double>(sample), -1.0, 1.0);
    return static_cast<std::int16_t>(std::lround(s * 32767.0));
}

std::vector<std::uint8_t> encodeWav(const Buffer& samples, int sampleRate) {
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBits = 16;
    constexpr std::uint16_t kBlockAlign = kChannels * kBits / 8;
    // RIFF sizes are 32-bit; a sound this long is a bug upstream, not a file to write.
    constexpr std::size_t kMaxSamples = (std::numeric_limits<std::uint32_t>::max() - 44u) / kBlockAlign;
    if (samples.size() > kMaxSamples) return {};

    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBlockAlign);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, so the header counts for 44 - 8 = 36.
    put32(out, 36u + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16u);  // PCM fmt chunk size
    put16(out, 1u);   // PCM
    put16(out, kChannels);
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate) * kBlockAlign);
    put16(out, kBlockAlign);
    put16(out, kBits);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : samples) put16(out, static_cast<std::uint16_t>(toPcm16(s)));
    return out;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            error = "cannot open " + tmp.string() + " for writing";
            return false;
        }
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.flush();
        // Writes are buffered, so a full disk may show only after the flush; checking here stops a
        // short file from being renamed into place.
        if (!f) {
            error = "failed writing " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        error = "cannot move " + tmp.string() + " to " + path.string() + ": " + ec.message();
        // The message is built first because this call overwrites ec.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace soundgen
