#include "platform/sdl/picture_source.h"

#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/assets.h"
#include "platform/file_read.h"
#include "platform/layout.h"
#include "platform/limits.h"
#include "platform/sdl/pixel_file.h"
#include "platform/sdl/svg_source.h"
#include "platform/sdl/turned_cache.h"

namespace kick {

namespace {

/// Fitted copies nobody drew for this many frames are let go.
constexpr std::uint64_t kEvictFittedAfterFrames = 30;
/// No picture is rasterised larger than this on either side.
constexpr float kMaxRaster = 4096;

bool IsSvg(const std::string& path) {
  if (path.size() < 4) return false;
  const char* ext = path.data() + path.size() - 4;
  return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 's' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'v' && std::tolower(static_cast<unsigned char>(ext[3])) == 'g';
}

/// Pixels from which a picture is worth copying at its drawn size on the
/// frame it is decoded (4 MB and more).
constexpr long kLargePicture = 1024 * 1024;

/// A PNG (or any other format SDL_image reads) decoded from a file.
/// Only a regular file of a bounded size, and only once its header states a
/// size within limits::kMaxImageSide: the decoder allocates what the header says.
SurfacePtr DecodeImage(const std::filesystem::path& file) {
  ReadFailure failure;
  const std::optional<std::string> bytes = ReadRegularFile(file, limits::kMaxAssetBytes, &failure);
  if (!bytes) {
    SDL_SetError("%s", failure.why.c_str());
    return nullptr;
  }
  if (const std::optional<std::string> problem = ImageHeaderProblem(*bytes)) {
    SDL_SetError("%s", problem->c_str());
    return nullptr;
  }
  if (bytes->size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  return SurfacePtr(rw ? IMG_Load_RW(rw, 1) : nullptr);
}

/// Whether every pixel of a surface is fully opaque. Palettes and colour keys
/// count as see-through without a look: the game's art has none.
bool IsOpaque(SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  if (SDL_ISPIXELFORMAT_INDEXED(f->format) || SDL_HasColorKey(s)) return false;
  if (f->Amask == 0) return true;
  if (f->BytesPerPixel != 4) return false;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
  bool opaque = true;
  const Uint32 mask = f->Amask;
  for (int y = 0; y < s->h && opaque; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      if ((row[x] & mask) != mask) {
        opaque = false;
        break;
      }
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return opaque;
}

/// A sprite texture, smoothed when scaled.
TexturePtr Upload(SDL_Renderer* renderer, SDL_Surface* surface) {
  TexturePtr tex(SDL_CreateTextureFromSurface(renderer, surface));
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
  return tex;
}

std::string PrerenderedPath(const std::string& svgPath) { return "prerendered/" + svgPath + ".png"; }

/// Reads a PNG's size from its header without decoding it.
bool PngSize(const std::filesystem::path& file, int* w, int* h) {
  const std::optional<std::string> bytes = ReadRegularFile(file, 24, nullptr, true);
  unsigned char head[24];
  if (!bytes || bytes->size() != sizeof head) return false;
  std::memcpy(head, bytes->data(), sizeof head);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  auto be32 = [&](int at) {
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) | (std::uint32_t{head[at + 2]} << 8) |
           std::uint32_t{head[at + 3]};
  };
  const std::uint32_t pw = be32(16), ph = be32(20);
  if (pw == 0 || ph == 0 || pw > 16384 || ph > 16384) return false;
  *w = static_cast<int>(pw);
  *h = static_cast<int>(ph);
  return true;
}

}  // namespace

int PictureSource::PathId(const std::string& path) {
  if (auto it = pathIds_.find(path); it != pathIds_.end()) return it->second;
  const int id = static_cast<int>(pathIds_.size()) + 1;
  pathIds_.emplace(path, id);
  return id;
}

void PictureSource::LoadFailed(const std::string& what, const std::string& path) { failures_.Note(what, path); }

std::pair<int, int> PictureSource::PrerenderedSize(const std::string& svgPath) {
  if (auto it = prerendered_.find(svgPath); it != prerendered_.end()) return it->second;
  std::pair<int, int> size{0, 0};
  if (auto file = assets_.Resolve(PrerenderedPath(svgPath)); file && !PngSize(*file, &size.first, &size.second))
    size = {0, 0};
  prerendered_[svgPath] = size;
  return size;
}

float PictureSource::NaturalAspect(const std::string& path) {
  if (auto it = aspects_.find(path); it != aspects_.end()) return it->second;
  if (failures_.Has(path)) return 0;
  float aspect = 0;
  if (IsSvg(path) && PrerenderedSize(path).second > 0) {
    const auto [w, h] = PrerenderedSize(path);
    aspect = static_cast<float>(w) / static_cast<float>(h);
  } else if (IsSvg(path)) {
    // The size the file states tells its proportions without drawing it.
    const std::optional<SvgSource> svg = ReadSvg(assets_, path);
    if (!svg) {
      LoadFailed("sprite", path);
      return 0;
    }
    aspect = static_cast<float>(svg->size.w / svg->size.h);
  } else {
    const Tex* t = Picture(path, 1, 1);
    if (!t || t->h <= 0) return 0;
    aspect = static_cast<float>(t->w) / static_cast<float>(t->h);
  }
  aspects_[path] = aspect;
  return aspect;
}

const PictureSource::Tex* PictureSource::Prerendered(const std::string& svgPath) {
  const SpriteKey key{PathId(svgPath), SpriteKey::kPrerendered};
  if (const Tex* t = sprites_.Find(key, frame_)) return t;
  const std::string png = PrerenderedPath(svgPath);
  SurfacePtr surface;
  if (auto file = assets_.Resolve(png)) surface = DecodeImage(*file);
  else SDL_SetError("not a path inside the assets");
  if (surface && (surface->w <= 0 || surface->h <= 0)) {
    SDL_SetError("the picture is empty");
    surface.reset();
  }
  TexturePtr tex = surface ? Upload(renderer_, surface.get()) : nullptr;
  if (!tex) {
    // Only a header was checked up front. The drawing saves time and nothing
    // else, so a damaged one costs a log line and the SVG draws every size.
    LoadFailed("prerendered picture", png);
    prerendered_[svgPath] = {0, 0};
    return nullptr;
  }
  return sprites_.Add(key, std::move(tex), surface->w, surface->h, frame_, IsOpaque(surface.get()));
}

namespace {

/// The index the build writes beside its drawings at the scenes' sizes: one
/// "<picture> <width> <height>" a line. Lines that say anything else, or name
/// a path outside the assets or an impossible size, are passed over.
std::unordered_map<std::string, std::vector<std::pair<int, int>>> ReadSizeIndex(std::string_view text) {
  std::unordered_map<std::string, std::vector<std::pair<int, int>>> out;
  auto number = [](std::string_view s, int* v) {
    if (s.empty() || s.size() > 5) return false;
    *v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      *v = *v * 10 + (c - '0');
    }
    return *v >= 1 && *v <= static_cast<int>(kMaxRaster);
  };
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    std::string_view words[3];
    int n = 0;
    while (n < 3 && !line.empty()) {
      const std::size_t gap = std::min(line.find(' '), line.size());
      words[n++] = line.substr(0, gap);
      line.remove_prefix(std::min(gap + 1, line.size()));
    }
    int w = 0, h = 0;
    if (n != 3 || !line.empty() || !number(words[1], &w) || !number(words[2], &h)) continue;
    const std::string path(words[0]);
    if (!AssetStore::IsSafeRelative(path) || !IsSvg(path)) continue;
    out[path].emplace_back(w, h);
  }
  for (auto& [path, sizes] : out) {
    std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
      return std::pair{a.first * a.second, a} < std::pair{b.first * b.second, b};
    });
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  }
  return out;
}

/// A size on screen in whole pixels as the renderer fills them: "WxH".
std::string ShownSize(float pw, float ph) {
  return std::to_string(ToInt(pw)) + "x" + std::to_string(ToInt(ph));
}

std::string PrerenderedAtPath(const std::string& svgPath, int w, int h) {
  return "prerendered/" + svgPath + "." + std::to_string(w) + "x" + std::to_string(h) + ".kpx";
}

#ifdef KICKABOUT_HAVE_ZLIB
/// A pixel file of exactly `w` x `h` inflated into a new texture, or nullptr
/// with the reason in SDL's error. The software renderer's texture is a
/// surface it lends out, so the file inflates straight into it (no copy of
/// 8 MB for a full-screen picture); any other renderer gets a texture that is
/// written once (a streaming one would keep a CPU copy of it for good).
TexturePtr UploadPixelFile(SDL_Renderer* renderer, bool software, const AssetStore& assets, const std::string& file,
                           int w, int h, bool* opaque) {
  const std::optional<std::string> bytes = assets.Read(file);
  if (!bytes) {
    SDL_SetError("missing or unreadable");
    return nullptr;
  }
  const std::optional<pixel_file::Header> header = pixel_file::ReadHeader(*bytes);
  if (!header || header->w != w || header->h != h) {
    SDL_SetError(header ? "not the size its index gives" : "not a whole pixel file");
    return nullptr;
  }
  TexturePtr tex(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32,
                                   software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h));
  if (!tex) return nullptr;
  // A full-screen picture inflates in a few milliseconds on a handful of
  // threads; a small one is not worth starting them.
  static const int kCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = static_cast<long>(w) * h >= 512L * 512 ? std::min(kCores, 8) : 1;
  bool decoded = false;
  if (software) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(tex.get(), nullptr, &pixels, &pitch) != 0) return nullptr;
    decoded = pixel_file::Decode(*bytes, *header, static_cast<std::uint8_t*>(pixels), pitch, threads);
    SDL_UnlockTexture(tex.get());
  } else {
    const int pitch = 4 * w;
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pitch) * h]);
    decoded = pixels && pixel_file::Decode(*bytes, *header, pixels.get(), pitch, threads) &&
              SDL_UpdateTexture(tex.get(), nullptr, pixels.get(), pitch) == 0;
  }
  if (!decoded) {
    SDL_SetError("damaged pixel data");
    return nullptr;
  }
  SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
  *opaque = header->opaque;
  return tex;
}
#endif

}  // namespace

void PictureSource::NoteSlowPicture(std::string what) {
  if (slowPictures_.size() >= 32) slowPictures_.erase(slowPictures_.begin());
  slowPictures_.push_back(std::move(what));
}

const PictureSource::Tex* PictureSource::PrerenderedAt(const std::string& svgPath, float pw, float ph) {
#ifdef KICKABOUT_HAVE_ZLIB
  if (!prerenderedAtRead_) {
    prerenderedAtRead_ = true;
    if (const std::optional<std::string> index = assets_.Read("prerendered/sizes.txt"))
      prerenderedAt_ = ReadSizeIndex(*index);
  }
  const auto it = prerenderedAt_.find(svgPath);
  if (it == prerenderedAt_.end()) return nullptr;
  // The renderer fills whole pixels: a picture 480.6 pixels high fills 480 rows.
  const int needW = ToInt(pw, 1, INT_MAX / 2), needH = ToInt(ph, 1, INT_MAX / 2);
  // Smaller would blur; more than twice as large would shimmer.
  auto fits = [&](int w, int h) { return w >= needW && h >= needH && w <= 2 * needW && h <= 2 * needH; };
  // The drawing at the authored size counts among them: where it is the
  // nearest above (a smaller window), the rules for it serve.
  const auto [aw, ah] = PrerenderedSize(svgPath);
  const long authored = fits(aw, ah) ? static_cast<long>(aw) * ah : LONG_MAX;
  std::vector<std::pair<int, int>>& sizes = it->second;
  for (std::size_t i = 0; i < sizes.size();) {
    const auto [w, h] = sizes[i];
    // Smallest first: past the authored size, nothing after is nearer (at the
    // same size the pixel file wins, being faster to decode).
    if (static_cast<long>(w) * h > authored) return nullptr;
    if (!fits(w, h)) {
      ++i;
      continue;
    }
    const SpriteKey key{PathId(svgPath), SpriteKey::kPrerenderedAt, w, h};
    if (const Tex* t = sprites_.Find(key, frame_)) return t;
    const std::string file = PrerenderedAtPath(svgPath, w, h);
    bool opaque = false;
    if (TexturePtr tex = UploadPixelFile(renderer_, fitToSize_, assets_, file, w, h, &opaque))
      return sprites_.Add(key, std::move(tex), w, h, frame_, opaque);
    // It saves time and nothing else: log it and go on with the next size.
    LoadFailed("prerendered picture", file);
    sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(i));
  }
#else
  (void)svgPath, (void)pw, (void)ph;
#endif
  return nullptr;
}

const PictureSource::Tex* PictureSource::Picture(const std::string& path, float pw, float ph) {
  if (path.empty() || failures_.Has(path)) return nullptr;
  SpriteKey key{PathId(path), SpriteKey::kFile};
  int rasterW = 0, rasterH = 0;
  const bool svg = IsSvg(path);
  if (svg) {
    const float aspect = NaturalAspect(path);
    if (aspect <= 0) return nullptr;
    pw = std::max(pw, 1.0f);
    ph = std::max(ph, 1.0f);
    if (const Tex* t = PrerenderedAt(path, pw, ph)) return t;
    // Rasterise along the side that needs the most pixels so the picture never
    // shows blurrier than its place on screen.
    const bool byWidth = pw / ph >= aspect;
    float v = static_cast<float>(RasterBucket(byWidth ? pw : ph));
    const float other = byWidth ? v / aspect : v * aspect;
    const float largest = std::max(v, other);
    if (largest > kMaxRaster) v = std::max(1.0f, std::floor(v * kMaxRaster / largest));
    (byWidth ? rasterW : rasterH) = ToInt(v, 1, static_cast<int>(kMaxRaster));
    key.kind = byWidth ? SpriteKey::kByWidth : SpriteKey::kByHeight;
    key.w = ToInt(v, 1, static_cast<int>(kMaxRaster));
    // The build's drawing serves from half to one and a half times its size:
    // smaller would shimmer, larger would blur, and the SVG does those sizes.
    const auto [nw, nh] = PrerenderedSize(path);
    const float natural = static_cast<float>(byWidth ? nw : nh);
    if (natural > 0 && v >= natural * 0.5f && v <= natural * 1.5f) {
      const std::size_t held = sprites_.size();
      if (const Tex* t = Prerendered(path)) {
        if (sprites_.size() > held) NoteSlowPicture(path + " " + ShownSize(pw, ph) + " from its PNG");
        return t;
      }
    }
  }
  if (const Tex* t = sprites_.Find(key, frame_)) return t;
  SurfacePtr surface;
  if (svg) {
    if (const std::optional<SvgSource> source = ReadSvg(assets_, path))
      surface = RasteriseSvg(*source, rasterW, rasterH);
  } else if (auto file = assets_.Resolve(path)) {
    surface = DecodeImage(*file);
  } else {
    SDL_SetError("not a path inside the assets");
  }
  TexturePtr tex = surface ? Upload(renderer_, surface.get()) : nullptr;
  if (!tex) {
    LoadFailed("sprite", path);
    return nullptr;
  }
  if (svg) NoteSlowPicture(path + " " + ShownSize(pw, ph) + " from its SVG");
  return sprites_.Add(key, std::move(tex), surface->w, surface->h, frame_, IsOpaque(surface.get()));
}

TexturePtr PictureSource::CopyOnce(const Tex& base, int tw, int th, const SDL_Rect* dst, double angle,
                                   SDL_RendererFlip flip) {
  TexturePtr tex(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th));
  if (!tex) return nullptr;
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  if (SDL_SetRenderTarget(renderer_, tex.get()) != 0) return nullptr;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_Texture* src = base.texture.get();
  // Unblended into the clear copy, so its texels keep their own colour and
  // alpha and the copy blends later exactly once.
  SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(src, 255, 255, 255);
  SDL_SetTextureAlphaMod(src, 255);
  // A plain copy goes the plain way: SDL draws it with other code than a
  // turned or mirrored one, and the copy must match what a frame would draw.
  const bool plain = !dst && angle == 0 && flip == SDL_FLIP_NONE;
  const bool drawn = (plain ? SDL_RenderCopy(renderer_, src, nullptr, nullptr)
                            : SDL_RenderCopyEx(renderer_, src, nullptr, dst, angle, nullptr, flip)) == 0;
  SDL_SetTextureBlendMode(src, SDL_BLENDMODE_BLEND);
  SDL_SetRenderTarget(renderer_, target);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (!drawn) return nullptr;
  SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
  return tex;
}

const PictureSource::Tex* PictureSource::Fitted(const std::string& path, const Tex& base, int w, int h, bool flipX) {
  if (!fitToSize_ || w <= 0 || h <= 0 || w > kMaxRaster || h > kMaxRaster) return nullptr;
  if (!flipX && w == base.w && h == base.h) return nullptr;  // the picture is that size already
  const SpriteKey key{PathId(path), flipX ? SpriteKey::kFittedFlipped : SpriteKey::kFitted, w, h};
  if (const Tex* t = fitted_.Find(key, frame_)) return t;
  auto [asked, fresh] = fittedAsked_.try_emplace(key, frame_);
  bool steady = !fresh && asked->second + 1 == frame_;
  // A large picture decoded for this very size is copied at once (and let go
  // below), so a new screen's large drawings are never all held beside their
  // copies; unless it was just asked for at another size too, changing size.
  if (fresh && base.serial > frameFirstSerial_ && static_cast<long>(base.w) * base.h >= kLargePicture) {
    steady = std::none_of(fittedAsked_.begin(), fittedAsked_.end(), [&](const auto& a) {
      return a.first.path == key.path && !(a.first == key) && a.second + 1 >= frame_;
    });
  }
  asked->second = frame_;
  if (!steady) return nullptr;
  // The renderer scales it, once, exactly as it would every frame; a flipped
  // one goes the way SDL draws every flipped copy (scaled, then mirrored), so
  // drawing the copy unflipped puts down the same pixels.
  TexturePtr tex = CopyOnce(base, w, h, nullptr, 0, flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
  if (!tex) return nullptr;
  SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
  const Tex* made = fitted_.Add(key, std::move(tex), w, h, frame_, base.opaque);
  // The picture it came from goes at once unless this frame drew it already
  // (then at the frame's end, unless drawn again), so a screen's large
  // drawings and their copies are not all held at once.
  const SDL_Texture* from = base.texture.get();
  if (std::none_of(ops_.begin(), ops_.end(), [&](const DrawOp& op) { return op.texture == from; })) sprites_.Drop(from);
  else if (madeFrom_.size() < madeFrom_.capacity()) madeFrom_.push_back(from);
  return made;
}

const PictureSource::Tex* PictureSource::FittedMade(const std::string& path, int w, int h, bool flipX) {
  if (!fitToSize_ || w <= 0 || h <= 0) return nullptr;
  return fitted_.Find(SpriteKey{PathId(path), flipX ? SpriteKey::kFittedFlipped : SpriteKey::kFitted, w, h}, frame_);
}

PictureSource::PictureSource(SDL_Renderer* renderer, const AssetStore& assets, LoadFailures& failures,
                             const std::vector<DrawOp>& ops)
    : renderer_(renderer), assets_(assets), failures_(failures), ops_(ops), turned_(std::make_unique<TurnedCache>()) {
  SDL_RendererInfo info;
  fitToSize_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
               (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  madeFrom_.reserve(16);
}

PictureSource::~PictureSource() = default;

void PictureSource::BeginFrame(std::uint64_t frame) {
  frame_ = frame;
  madeFrom_.clear();
  frameFirstSerial_ = LastTextureSerial();
}

void PictureSource::LetGoAll() {
  sprites_.Evict(frame_, 0);
  fitted_.Evict(frame_, 0);
  // The sizes asked for on the screens before count for nothing now: kept,
  // they would make a large picture the new screen decodes look asked for
  // before, so it would wait a frame for its copy, held beside the others
  // (the second match in a row peaked 14 MiB above the first so).
  fittedAsked_.clear();
}

void PictureSource::EndFrame(const std::vector<DrawOp>& onScreen) {
  for (const SDL_Texture* base : madeFrom_) {
    const bool shown = std::any_of(onScreen.begin(), onScreen.end(), [&](const DrawOp& op) { return op.texture == base; });
    if (!shown) sprites_.Drop(base);
  }
  madeFrom_.clear();
  sprites_.Evict(frame_, kEvictAfterFrames);
  fitted_.Evict(frame_, kEvictFittedAfterFrames);
  turned_->Evict(frame_, kEvictAfterFrames);
  if (fittedAsked_.size() > 64) {
    for (auto it = fittedAsked_.begin(); it != fittedAsked_.end();) {
      if (it->second + kEvictFittedAfterFrames < frame_) it = fittedAsked_.erase(it);
      else ++it;
    }
  }
}

}  // namespace kick
