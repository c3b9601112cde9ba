/*
 * Reads and writes pictures as separately deflated bands of rows. ReadHeader checks the header and
 * turns the table of band sizes into offsets, which Decode hands to InflateBand. As bands cover
 * different rows of the output, the decoding threads share only a band counter and a success flag.
 * Decode needs a Header that ReadHeader accepted for the same bytes, since it does not check the
 * offsets again. Encode reserves the size table first and fills in each entry once that band is
 * packed.
 */
#include "platform/sdl/pixel_file.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace kick::pixel_file {

namespace {

constexpr char kMagic[4] = {'K', 'P', 'X', '1'};
// The magic and five 32-bit numbers, 24 bytes; the table of band sizes starts here.
constexpr std::size_t kFixedHeader = 4 + 5 * 4;
/// Bands of this many rows: enough to share a full-screen picture among a few
/// threads, few enough that their sizes cost nothing.
constexpr int kBandRows = 64;
constexpr std::uint32_t kOpaque = 1;

std::uint32_t Le32(std::string_view s, std::size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.data() + at);
  return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
}

void PutLe32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Points zlib at the start of each output row in turn, so a pitch wider than the row leaves the
// padding bytes as they were.
bool InflateBand(std::string_view file, const Header& h, int band, std::uint8_t* out, int pitch) {
  const auto [at, size] = h.bands[static_cast<std::size_t>(band)];
  const int firstRow = band * h.bandRows;
  const int rows = std::min(h.bandRows, h.h - firstRow);
  const std::size_t rowBytes = static_cast<std::size_t>(h.w) * 4;
  z_stream z{};
  // Negative window bits select a raw stream without zlib's header and checksum, matching
  // deflateInit2 in Encode.
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
  z.avail_in = static_cast<uInt>(size);
  bool ok = true;
  for (int r = 0; r < rows && ok; ++r) {
    z.next_out = out + static_cast<std::size_t>(firstRow + r) * static_cast<std::size_t>(pitch);
    z.avail_out = static_cast<uInt>(rowBytes);
    const int rc = inflate(&z, r + 1 == rows ? Z_FINISH : Z_SYNC_FLUSH);
    // Every row whole; the stream ends with the band's last row and not before.
    ok = z.avail_out == 0 && (r + 1 == rows ? rc == Z_STREAM_END : rc == Z_OK);
  }
  // Input left over after the stream's end means the table's size for this band is wrong.
  ok = ok && z.avail_in == 0;
  inflateEnd(&z);
  return ok;
}

}  // namespace

std::optional<Header> ReadHeader(std::string_view file) {
  if (file.size() < kFixedHeader || std::memcmp(file.data(), kMagic, 4) != 0) return std::nullopt;
  const std::uint32_t w = Le32(file, 4), h = Le32(file, 8), flags = Le32(file, 12), rows = Le32(file, 16),
                      bands = Le32(file, 20);
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || (flags & ~kOpaque) != 0) return std::nullopt;
  // The band count is rounded up: 1080 rows in bands of 64 need (1080 + 63) / 64 = 17 bands, the
  // last of 56 rows.
  if (rows == 0 || rows > h || bands != (h + rows - 1) / rows) return std::nullopt;
  const std::size_t table = kFixedHeader + std::size_t{bands} * 4;
  if (file.size() < table) return std::nullopt;
  Header out;
  out.w = static_cast<int>(w);
  out.h = static_cast<int>(h);
  out.opaque = (flags & kOpaque) != 0;
  out.bandRows = static_cast<int>(rows);
  out.bands.reserve(bands);
  std::size_t at = table;
  for (std::uint32_t i = 0; i < bands; ++i) {
    const std::size_t size = Le32(file, kFixedHeader + std::size_t{i} * 4);
    // The offset never passes the end of the file, so this subtraction cannot wrap around.
    if (size == 0 || size > file.size() - at) return std::nullopt;
    out.bands.emplace_back(at, size);
    at += size;
  }
  if (at != file.size()) return std::nullopt;
  return out;
}

bool Decode(std::string_view file, const Header& header, std::uint8_t* out, int pitch, int threads) {
  if (pitch < header.w * 4) return false;
  const int bands = static_cast<int>(header.bands.size());
  // ReadHeader lets no header through without a band, so the upper bound is at least 1, as clamp
  // requires.
  threads = std::clamp(threads, 1, bands);
  std::atomic<int> next{0};
  std::atomic<bool> ok{true};
  auto work = [&] {
    // Each thread takes the next untaken band, which evens out bands of unequal cost; a thread
    // that sees a failure takes no more.
    for (int b; ok && (b = next++) < bands;)
      if (!InflateBand(file, header, b, out, pitch)) ok = false;
  };
  std::vector<std::thread> helpers;
  // A thread that cannot start leaves its share to the others.
  for (int t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  // The helpers use this call's locals by reference, so they must end before it returns.
  for (auto& t : helpers) t.join();
  return ok;
}

std::string Encode(const std::uint8_t* pixels, int w, int h, int pitch, bool opaque, int level) {
  std::string out(kMagic, 4);
  const int rows = std::min(kBandRows, h);
  const int bands = (h + rows - 1) / rows;
  PutLe32(out, static_cast<std::uint32_t>(w));
  PutLe32(out, static_cast<std::uint32_t>(h));
  PutLe32(out, opaque ? kOpaque : 0);
  PutLe32(out, static_cast<std::uint32_t>(rows));
  PutLe32(out, static_cast<std::uint32_t>(bands));
  const std::size_t table = out.size();
  out.resize(table + static_cast<std::size_t>(bands) * 4);
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  for (int b = 0; b < bands; ++b) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const int first = b * rows, n = std::min(rows, h - first);
    std::string packed(deflateBound(&z, static_cast<uLong>(rowBytes * static_cast<std::size_t>(n))) + 16, '\0');
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    for (int r = 0; r < n; ++r) {
      z.next_in = const_cast<Bytef*>(pixels + static_cast<std::size_t>(first + r) * static_cast<std::size_t>(pitch));
      z.avail_in = static_cast<uInt>(rowBytes);
      // Rows go into one stream without flushes, and only the last row finishes it, which is what
      // InflateBand checks for.
      deflate(&z, r + 1 == n ? Z_FINISH : Z_NO_FLUSH);
    }
    packed.resize(z.total_out);
    deflateEnd(&z);
    const std::uint32_t size = static_cast<std::uint32_t>(packed.size());
    for (int i = 0; i < 4; ++i) out[table + static_cast<std::size_t>(b) * 4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    out += packed;
  }
  return out;
}

}  // namespace kick::pixel_file
