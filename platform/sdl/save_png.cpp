// Screenshots as PNG files: deflated on a few threads with zlib where the build
// has it, through SDL_image where it has not, and always written aside first.
#include "platform/sdl/backends.h"

#include <SDL_image.h>

#if KICKABOUT_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kick {

namespace {

#if KICKABOUT_HAVE_ZLIB
/// Big-endian 32 bits, as PNG stores its numbers.
void PutBe32(unsigned char* at, std::uint32_t v) {
  at[0] = static_cast<unsigned char>(v >> 24);
  at[1] = static_cast<unsigned char>(v >> 16);
  at[2] = static_cast<unsigned char>(v >> 8);
  at[3] = static_cast<unsigned char>(v);
}

/// Writes one chunk: length, type, data, CRC of type and data.
bool PutChunk(std::FILE* out, const char type[4], const unsigned char* data, std::size_t n) {
  unsigned char head[8];
  PutBe32(head, static_cast<std::uint32_t>(n));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (n > 0) crc = crc32(crc, data, static_cast<uInt>(n));
  unsigned char tail[4];
  PutBe32(tail, static_cast<std::uint32_t>(crc));
  return std::fwrite(head, 1, 8, out) == 8 && (n == 0 || std::fwrite(data, 1, n, out) == n) &&
         std::fwrite(tail, 1, 4, out) == 4;
}

/// One band of rows of the picture, filtered and deflated on its own: a raw
/// deflate stream that ends on a byte boundary (or, for the last band, ends
/// the stream), so the bands laid end to end make the picture's one zlib
/// stream. Each band's CRC and Adler-32 are worked out with it.
struct PngBand {
  int y0 = 0, y1 = 0;
  bool last = false;
  std::vector<unsigned char> deflated;
  uLong adler = 1;
  std::size_t filteredBytes = 0;
  bool ok = false;
};

/// Filters (sub: each byte less the same colour of the pixel to its left) and
/// deflates rows y0..y1 of an ARGB8888 surface as RGB.
void DeflateBand(const SDL_Surface* argb, PngBand& band) {
  const int w = argb->w;
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(w) * 3;
  std::vector<unsigned char> filtered(rowBytes * static_cast<std::size_t>(band.y1 - band.y0));
  unsigned char* o = filtered.data();
  for (int y = band.y0; y < band.y1; ++y) {
    const auto* px = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(argb->pixels) +
                                                     static_cast<std::size_t>(y) * argb->pitch);
    *o++ = 1;  // sub
    Uint32 left = 0;
    for (int x = 0; x < w; ++x) {
      const Uint32 v = px[x];
      o[0] = static_cast<unsigned char>((v >> 16) - (left >> 16));
      o[1] = static_cast<unsigned char>((v >> 8) - (left >> 8));
      o[2] = static_cast<unsigned char>(v - left);
      o += 3;
      left = v;
    }
  }
  band.filteredBytes = filtered.size();
  band.adler = adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(filtered.size()));
  z_stream z{};
  // The fastest level: a screenshot is looked at soon and not kept small.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  band.deflated.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = band.deflated.data();
  z.avail_out = static_cast<uInt>(band.deflated.size());
  const int r = deflate(&z, band.last ? Z_FINISH : Z_SYNC_FLUSH);
  // Output space left over means the flush is complete.
  band.ok = (band.last ? r == Z_STREAM_END : r == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
  band.deflated.resize(band.deflated.size() - z.avail_out);
  deflateEnd(&z);
}

/// Writes an ARGB8888 surface as an RGB PNG. A screenshot is opaque and made
/// to be looked at soon: it is compressed at the fastest level, in bands on
/// a few threads at once (IMG_SavePNG takes several times as long for a file
/// a little smaller).
bool WritePngRgb(const SDL_Surface* argb, std::FILE* out, std::string* why) {
  const int w = argb->w, h = argb->h;
  if (w <= 0 || h <= 0 || static_cast<std::size_t>(w) * 3 + 1 > (1u << 30) / static_cast<unsigned>(h)) {
    *why = "the picture is too large";
    return false;
  }
  constexpr int kBands = 16;
  const int bands = std::min(kBands, h);
  std::vector<PngBand> band(static_cast<std::size_t>(bands));
  for (int i = 0; i < bands; ++i) {
    band[i].y0 = h * i / bands;
    band[i].y1 = h * (i + 1) / bands;
    band[i].last = i == bands - 1;
  }
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i; (i = next.fetch_add(1)) < bands;) {
      try {
        DeflateBand(argb, band[i]);
      } catch (const std::bad_alloc&) {
        // The band stays unwritten and the screenshot fails, saying so.
      }
    }
  };
  std::vector<std::thread> helpers;
  const unsigned cores = std::thread::hardware_concurrency();
  for (unsigned i = 1; i < std::clamp(cores, 1u, 4u); ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no threads to be had: this one does the rest
    }
  }
  work();
  for (std::thread& t : helpers) t.join();

  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char ihdr[13];
  PutBe32(ihdr, static_cast<std::uint32_t>(w));
  PutBe32(ihdr + 4, static_cast<std::uint32_t>(h));
  ihdr[8] = 8;   // bits per sample
  ihdr[9] = 2;   // RGB
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering, one filter byte a row
  ihdr[12] = 0;  // not interlaced
  // The zlib stream: its header, the bands, then the Adler-32 of all the
  // filtered bytes (each band's folded into the one before).
  const unsigned char zlibHead[2] = {0x78, 0x01};
  uLong adler = adler32(0, nullptr, 0);
  for (const PngBand& b : band) {
    if (!b.ok) {
      *why = "cannot compress the picture";
      return false;
    }
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.filteredBytes));
  }
  unsigned char zlibTail[4];
  PutBe32(zlibTail, static_cast<std::uint32_t>(adler));
  bool ok = std::fwrite(kSignature, 1, 8, out) == 8 && PutChunk(out, "IHDR", ihdr, sizeof ihdr) &&
            PutChunk(out, "IDAT", zlibHead, sizeof zlibHead);
  for (const PngBand& b : band) ok = ok && PutChunk(out, "IDAT", b.deflated.data(), b.deflated.size());
  ok = ok && PutChunk(out, "IDAT", zlibTail, sizeof zlibTail) && PutChunk(out, "IEND", nullptr, 0);
  if (!ok) *why = std::strerror(errno);
  return ok;
}
#endif

/// A new file for writing at `path`, made by this call and never through a
/// link: a file or link already at that name is removed (it is our own
/// temporary name) and the name taken again exclusively, so nothing planted
/// there can send the picture elsewhere.
std::FILE* CreateExclusive(const std::filesystem::path& path, std::string* why) {
#if defined(__unix__) || defined(__APPLE__)
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags, 0644);
  if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), kFlags, 0644);
  if (fd < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    *why = std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
  }
  return out;
#else
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::FILE* out = std::fopen(path.string().c_str(), "wbx");
  if (!out) *why = std::strerror(errno);
  return out;
#endif
}

/// Writes `surface` as a PNG at `path`; false with the reason in `why`.
bool WritePng(SDL_Surface* surface, const std::filesystem::path& path, std::string* why) {
#if KICKABOUT_HAVE_ZLIB
  SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) {
    *why = SDL_GetError();
    return false;
  }
  const bool locked = SDL_MUSTLOCK(argb) && SDL_LockSurface(argb) == 0;
  std::FILE* out = CreateExclusive(path, why);
  bool ok = out != nullptr;
  if (ok) ok = WritePngRgb(argb, out, why);
  if (out && std::fclose(out) != 0 && ok) {
    *why = std::strerror(errno);
    ok = false;
  }
  if (locked) SDL_UnlockSurface(argb);
  if (argb != surface) SDL_FreeSurface(argb);
  return ok;
#else
  std::FILE* out = CreateExclusive(path, why);
  if (!out) return false;
  SDL_RWops* rw = SDL_RWFromFP(out, SDL_TRUE);
  if (!rw) {
    std::fclose(out);
    *why = SDL_GetError();
    return false;
  }
  if (IMG_SavePNG_RW(surface, rw, 1) == 0) return true;
  *why = IMG_GetError();
  return false;
#endif
}

}  // namespace

bool SavePng(SDL_Surface* surface, const std::filesystem::path& file, std::string* error) {
  // Written aside and renamed, so a failed write never leaves half a picture
  // under the real name. The temporary name is beside the picture, so the
  // rename stays in its folder; a link at the picture's own name is replaced
  // by the picture (rename does not follow it).
  std::filesystem::path tmp = file;
  tmp += ".part";
  if (std::string why; !WritePng(surface, tmp, &why)) {
    *error = std::string("cannot write ") + file.string() + ": " + why;
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    *error = "cannot write " + file.string() + ": " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace kick
