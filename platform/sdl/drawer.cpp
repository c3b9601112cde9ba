#include "platform/sdl/drawer.h"
#include "platform/sdl/turned_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <tuple>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/file_read.h"
#include "platform/limits.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/sdl/pixel_file.h"
#include "platform/ui.h"

namespace kick {

namespace {

/// Textures not drawn for this many frames are let go; a scene that changed
/// leaves nothing behind for long, and what is on screen is never reloaded.
constexpr std::uint64_t kEvictAfterFrames = 300;
/// No picture is rasterised larger than this on either side.
constexpr float kMaxRaster = 4096;
/// Pressed buttons shrink a little and darken; disabled ones dim.
constexpr float kPressedScale = 0.94f;
constexpr float kPressedShade = 0.8f;
constexpr float kDisabledShade = 0.55f;
constexpr float kDisabledAlpha = 0.75f;
constexpr Color kOutlineColor{18, 18, 24, 255};

bool IsSvg(const std::string& path) {
  if (path.size() < 4) return false;
  const char* ext = path.data() + path.size() - 4;
  return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 's' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'v' && std::tolower(static_cast<unsigned char>(ext[3])) == 'g';
}

/// Fonts held at most (sizes times boldness times outlines).
constexpr std::size_t kMaxFonts = 48;

/// Fitted copies nobody drew for this many frames are let go.
constexpr std::uint64_t kEvictFittedAfterFrames = 30;
/// Pixels from which a picture is worth copying at its drawn size on the
/// frame it is decoded (4 MB and more).
constexpr long kLargePicture = 1024 * 1024;

std::uint8_t Scale8(std::uint8_t v, float f) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
}

Color Shaded(Color c, float shade, float alpha) {
  return {Scale8(c.r, shade), Scale8(c.g, shade), Scale8(c.b, shade), Scale8(c.a, alpha)};
}

struct RwCloser {
  void operator()(SDL_RWops* rw) const {
    if (rw) SDL_RWclose(rw);
  }
};
using RwPtr = std::unique_ptr<SDL_RWops, RwCloser>;

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

}  // namespace

namespace {
std::uint64_t g_lastTextureSerial = 0;
}  // namespace

std::uint64_t NextTextureSerial() { return ++g_lastTextureSerial; }

SceneDrawer::~SceneDrawer() = default;

SceneDrawer::SceneDrawer(SDL_Renderer* renderer, const AssetStore& assets, Log& log)
    : renderer_(renderer), assets_(assets), log_(log), turned_(std::make_unique<TurnedCache>()) {
  SDL_RendererInfo info;
  fitToSize_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
               (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  // The kept frame is drawn in the target's own pixel format, so SDL blends
  // into it exactly as it would into the target. A software renderer draws
  // into a window's surface, in the window's format, or into a surface of
  // the caller's, which the back ends make ARGB8888.
  if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) keptFormat_ = SDL_GetWindowPixelFormat(window);
  // The clock and the score make a new text now and then all match long.
  texts_.Reserve(TextureCache<std::map<TextKey, Tex, TextKeyLess>>::kMaxSpare,
                 [](std::size_t i) { return TextKey{std::string(), -1 - static_cast<int>(i)}; });
  madeFrom_.reserve(16);
  keepFrames_ = fitToSize_ && SDL_BITSPERPIXEL(keptFormat_) == 32 && SDL_ISPIXELFORMAT_PACKED(keptFormat_) &&
                SDL_PIXELLAYOUT(keptFormat_) == SDL_PACKEDLAYOUT_8888;
}

void SceneDrawer::SetKeepsFrames(bool keep) {
  keepFrames_ = keep && fitToSize_;
  keptValid_ = false;
  targetHoldsFrame_ = false;
  if (!keepFrames_) kept_.reset();
}

bool DrawOp::SameAs(const DrawOp& o) const {
  return texture == o.texture && serial == o.serial && part == o.part &&
         (!part || (src.x == o.src.x && src.y == o.src.y && src.w == o.src.w && src.h == o.src.h)) &&
         dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h && angle == o.angle &&
         flip == o.flip && r == o.r && g == o.g && b == o.b && a == o.a && blend == o.blend;
}

int SceneDrawer::PathId(const std::string& path) {
  if (auto it = pathIds_.find(path); it != pathIds_.end()) return it->second;
  const int id = static_cast<int>(pathIds_.size()) + 1;
  pathIds_.emplace(path, id);
  return id;
}

void SceneDrawer::LoadFailed(const std::string& what, const std::string& path) {
  if (!failed_.insert(path).second) return;
  const char* why = SDL_GetError();
  log_.Line("Cannot load " + what + " \"" + path + "\": " + (why && *why ? why : "unknown error"));
}

SDL_Texture* SceneDrawer::White() {
  if (white_) return white_.get();
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) return nullptr;
  SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  white_.reset(SDL_CreateTextureFromSurface(renderer_, s.get()));
  if (white_) SDL_SetTextureBlendMode(white_.get(), SDL_BLENDMODE_BLEND);
  whiteSerial_ = NextTextureSerial();
  return white_.get();
}

namespace {

// SDL_image 2.6 sizes an SVG the way nanosvg does: from the root element's
// width and height, else from its viewBox, else from the bounds of what it
// draws. When that comes to nothing (an empty picture, a width of -4, a
// viewBox of zeros) it fails with "Couldn't parse SVG image" and never frees
// the picture it has parsed. So the drawer only hands it files whose root
// element states a size that nanosvg is bound to read the same way: the
// document's first element is its only <svg>, found and taken apart with
// nanosvg's own rules (a tag runs from '<' to the next '>', quotes or not),
// with plain positive numbers for its width and height (in px or an absolute
// unit) or for the size of its viewBox. Anything cleverer is turned away
// unparsed; the game's own art always states all three.

/// The size an SVG states for itself, in pixels.
struct SvgSize {
  double w = 0, h = 0;
};

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

/// A plain decimal: an optional minus sign (where `signedOk`), digits, an
/// optional fraction, and no exponent; `rest` gets what follows it.
bool ReadDecimal(std::string_view s, bool signedOk, double* value, std::string_view* rest) {
  std::size_t i = 0;
  const bool minus = signedOk && !s.empty() && s[0] == '-';
  if (minus) ++i;
  double v = 0;
  int digits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) v = v * 10 + (s[i] - '0');
  if (i < s.size() && s[i] == '.') {
    double place = 0.1;
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits, place /= 10) v += (s[i] - '0') * place;
  }
  if (digits == 0 || digits > 12) return false;
  *value = minus ? -v : v;
  *rest = s.substr(i);
  return true;
}

/// A width or height above zero, in pixels (at nanosvg's 96 dots an inch).
bool ReadLength(std::string_view s, double* px) {
  double v;
  std::string_view unit;
  if (!ReadDecimal(s, false, &v, &unit) || !(v > 0)) return false;
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"", 1}, {"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96}};
  for (const auto& [name, scale] : kUnits) {
    if (unit == name) {
      *px = v * scale;
      return true;
    }
  }
  return false;
}

/// Four numbers apart by spaces or commas (the separators every nanosvg reads
/// alike), the last two above zero.
bool ReadViewBox(std::string_view s, SvgSize* size) {
  double v[4];
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      const std::size_t n = s.find_first_not_of(" ,");
      if (n == 0 || n == std::string_view::npos) return false;
      s.remove_prefix(n);
    }
    if (!ReadDecimal(s, k < 2, &v[k], &s)) return false;
  }
  if (!s.empty() || !(v[2] > 0) || !(v[3] > 0)) return false;
  *size = {v[2], v[3]};
  return true;
}

/// The attributes of the document's root <svg> tag, or nothing when its first
/// element is not one or another <svg> follows (nanosvg lets every one of them
/// set the picture's size).
std::optional<std::string_view> RootSvgAttributes(std::string_view doc) {
  // nanosvg reads up to the first NUL.
  doc = doc.substr(0, doc.find('\0'));
  std::optional<std::string_view> root;
  for (std::size_t lt = doc.find('<'); lt != std::string_view::npos; lt = doc.find('<', lt + 1)) {
    const std::size_t gt = doc.find('>', lt + 1);
    if (gt == std::string_view::npos) break;  // nanosvg drops an unfinished tag
    const std::string_view tag = doc.substr(lt + 1, gt - lt - 1);
    lt = gt;
    std::size_t i = 0;
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i < tag.size() && (tag[i] == '?' || tag[i] == '!')) continue;  // prolog, doctype, comment
    std::size_t nameEnd = i;
    while (nameEnd < tag.size() && !IsXmlSpace(tag[nameEnd])) ++nameEnd;
    const bool isSvg = tag.substr(i, nameEnd - i) == "svg";
    if (!root && !isSvg) return std::nullopt;
    if (root && isSvg) return std::nullopt;
    if (!root) root = tag.substr(std::min(nameEnd + 1, tag.size()));
  }
  return root;
}

/// The size an SVG document states in its root element, or nothing when it
/// states none that SDL_image is sure to read (see above).
std::optional<SvgSize> StatedSize(std::string_view doc) {
  const std::optional<std::string_view> attributes = RootSvgAttributes(doc);
  if (!attributes) return std::nullopt;
  // Attributes as nanosvg splits them: a name up to a space or '=', then the
  // value between the next pair of quotes.
  std::optional<std::string_view> width, height, viewBox;
  const std::string_view s = *attributes;
  int count = 0;
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && IsXmlSpace(s[i])) ++i;
    if (i == s.size() || s[i] == '/') break;
    const std::size_t nameFrom = i;
    while (i < s.size() && !IsXmlSpace(s[i]) && s[i] != '=') ++i;
    const std::string_view name = s.substr(nameFrom, i - nameFrom);
    if (i < s.size()) ++i;
    while (i < s.size() && s[i] != '"' && s[i] != '\'') ++i;
    if (i == s.size()) break;
    const char quote = s[i++];
    const std::size_t valueFrom = i;
    while (i < s.size() && s[i] != quote) ++i;
    const std::string_view value = s.substr(valueFrom, i - valueFrom);
    if (i < s.size()) ++i;
    // nanosvg stops reading a tag's attributes after a hundred or so.
    if (++count > 64) return std::nullopt;
    for (auto [key, slot] : {std::pair{"width", &width}, {"height", &height}, {"viewBox", &viewBox}}) {
      if (name != key) continue;
      if (*slot) return std::nullopt;  // said twice: which one counts differs between versions
      *slot = value;
    }
  }
  SvgSize size;
  if (viewBox && !ReadViewBox(*viewBox, &size)) return std::nullopt;
  // A width or height given wins over the viewBox's; without either the
  // viewBox is the size.
  if (width ? !ReadLength(*width, &size.w) : !viewBox) return std::nullopt;
  if (height ? !ReadLength(*height, &size.h) : !viewBox) return std::nullopt;
  return size;
}

/// An SVG file's text and the size it states.
struct SvgSource {
  std::string text;
  SvgSize size;
};

/// Reads an SVG asset, or returns nothing (with the reason in SDL's error) when
/// it cannot be read or is not a picture SDL_image can safely take.
std::optional<SvgSource> ReadSvg(const AssetStore& assets, const std::string& path) {
  if (!assets.Resolve(path)) {
    SDL_SetError("not a path inside the assets");
    return std::nullopt;
  }
  std::optional<std::string> text = assets.Read(path);
  if (!text) return std::nullopt;
  if (text->size() > static_cast<std::size_t>(INT_MAX)) {
    SDL_SetError("too large");
    return std::nullopt;
  }
  if (const std::optional<std::string> problem = SvgProblem(*text)) {
    SDL_SetError("%s", problem->c_str());
    return std::nullopt;
  }
  const std::optional<SvgSize> size = StatedSize(*text);
  if (!size) {
    SDL_SetError("not an SVG picture that states its size (a width and height, or a viewBox, above zero)");
    return std::nullopt;
  }
  return SvgSource{std::move(*text), *size};
}

/// The picture rasterised `w` pixels wide or `h` high (whichever is not 0).
SurfacePtr RasteriseSvg(const SvgSource& svg, int w, int h) {
  RwPtr rw(SDL_RWFromConstMem(svg.text.data(), static_cast<int>(svg.text.size())));
  return SurfacePtr(rw ? IMG_LoadSizedSVG_RW(rw.get(), w, h) : nullptr);
}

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

/// The texels of a `w` x `h` texture that a part given in fractions covers; at
/// least one texel, never beyond the texture.
SDL_Rect TexelRect(const Rect& part, int w, int h) {
  auto edge = [](float f, int n) {
    if (!std::isfinite(f)) return 0;
    return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(n)));
  };
  const int x0 = std::min(edge(part.x, w), w - 1), y0 = std::min(edge(part.y, h), h - 1);
  const int x1 = std::max(edge(part.x + part.w, w), x0 + 1), y1 = std::max(edge(part.y + part.h, h), y0 + 1);
  return {x0, y0, x1 - x0, y1 - y0};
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

std::pair<int, int> SceneDrawer::PrerenderedSize(const std::string& svgPath) {
  if (auto it = prerendered_.find(svgPath); it != prerendered_.end()) return it->second;
  std::pair<int, int> size{0, 0};
  if (auto file = assets_.Resolve(PrerenderedPath(svgPath)); file && !PngSize(*file, &size.first, &size.second))
    size = {0, 0};
  prerendered_[svgPath] = size;
  return size;
}

float SceneDrawer::NaturalAspect(const std::string& path) {
  if (auto it = aspects_.find(path); it != aspects_.end()) return it->second;
  if (failed_.count(path)) return 0;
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

const SceneDrawer::Tex* SceneDrawer::Prerendered(const std::string& svgPath) {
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

void SceneDrawer::NoteSlowPicture(std::string what) {
  if (slowPictures_.size() >= 32) slowPictures_.erase(slowPictures_.begin());
  slowPictures_.push_back(std::move(what));
}

const SceneDrawer::Tex* SceneDrawer::PrerenderedAt(const std::string& svgPath, float pw, float ph) {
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

const SceneDrawer::Tex* SceneDrawer::Picture(const std::string& path, float pw, float ph) {
  if (path.empty() || failed_.count(path)) return nullptr;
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

const SceneDrawer::Tex* SceneDrawer::Fitted(const std::string& path, const Tex& base, int w, int h, bool flipX) {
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
  TexturePtr tex(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
  if (!tex) return nullptr;
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  if (SDL_SetRenderTarget(renderer_, tex.get()) != 0) return nullptr;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_Texture* src = base.texture.get();
  SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(src, 255, 255, 255);
  SDL_SetTextureAlphaMod(src, 255);
  const bool drawn = (flipX ? SDL_RenderCopyEx(renderer_, src, nullptr, nullptr, 0, nullptr, SDL_FLIP_HORIZONTAL)
                            : SDL_RenderCopy(renderer_, src, nullptr, nullptr)) == 0;
  SDL_SetTextureBlendMode(src, SDL_BLENDMODE_BLEND);
  SDL_SetRenderTarget(renderer_, target);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (!drawn) return nullptr;
  SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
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

const SceneDrawer::Tex* SceneDrawer::FittedMade(const std::string& path, int w, int h, bool flipX) {
  if (!fitToSize_ || w <= 0 || h <= 0) return nullptr;
  return fitted_.Find(SpriteKey{PathId(path), flipX ? SpriteKey::kFittedFlipped : SpriteKey::kFitted, w, h}, frame_);
}

TTF_Font* SceneDrawer::Font(bool bold, int pixelSize, int outline) {
  const auto key = std::make_tuple(bold, pixelSize, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  const std::string path = bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf";
  if (failed_.count(path)) return nullptr;
  // Window resizes make new sizes; fonts are cheap to reopen, so a full cache
  // simply starts over (TextTexture makes room before it asks, so a face it
  // holds is never closed under it by its outline's opening).
  if (fonts_.size() >= kMaxFonts) fonts_.clear();
  // Every size reads its tables from the file's bytes, read once: opening a
  // size from the file would read and seek through it again each time.
  std::optional<std::string>& bytes = fontFiles_[bold ? 1 : 0];
  if (!bytes) {
    bytes = assets_.Read(path);
    if (!bytes) bytes.emplace();
  }
  if (bytes->empty()) SDL_SetError("missing or unreadable");
  SDL_RWops* rw =
      bytes->empty() ? nullptr : SDL_RWFromConstMem(bytes->data(), static_cast<int>(std::min<std::size_t>(bytes->size(), INT_MAX)));
  FontPtr f(rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr);  // closes `rw` either way
  if (!f) {
    LoadFailed("font", path);
    return nullptr;
  }
  if (outline > 0) TTF_SetFontOutline(f.get(), outline);
  return (fonts_[key] = std::move(f)).get();
}

namespace {

/// What a text is cached by, borrowing the text.
TextKeyView TextKeyOf(const Text& t, int pixelSize, int outline) {
  const std::uint32_t rgb = (std::uint32_t{t.color.r} << 16) | (std::uint32_t{t.color.g} << 8) | t.color.b;
  const int style = (t.bold ? 1 : 0) | (static_cast<int>(t.align) << 1);
  return {t.text(), pixelSize, rgb, style, outline};
}

/// The pixel size and outline pixels a text is drawn with on `screen`.
std::pair<int, int> TextPixels(const Text& t, const Screen& screen) {
  const int px = RoundToInt(t.fontSize * screen.scale, 1, 1000);
  const int outline = t.outline > 0 ? RoundToInt(t.outline * screen.scale, 1, 100) : 0;
  return {px, outline};
}

/// The most pixels a drawn text may take on a side. The scene's limits keep
/// every loaded text well inside; a text set while the game runs might not.
constexpr int kMaxTextSide = 8192;

/// Whether `text` in `face`, grown by `outline`, fits kMaxTextSide, measured
/// line by line before a picture of it is asked for.
bool TextFits(TTF_Font* face, const std::string& text, int outline) {
  if (!face) return true;
  long height = 0;
  int widest = 0;
  const long skip = TTF_FontLineSkip(face);
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    int w = 0, h = 0;
    if (TTF_SizeUTF8(face, text.substr(at, end - at).c_str(), &w, &h) != 0) return false;
    widest = std::max(widest, w);
    height += skip;
    if (widest + 2L * outline > kMaxTextSide || height + 2L * outline > kMaxTextSide) return false;
    at = end + 1;
  }
  return true;
}

/// A text drawn in `face`, laid over the same text drawn in `rim` (the font
/// grown by `outline` pixels) when there is one. Touches no state but the
/// two fonts', so texts in fonts of their own can be drawn on several threads.
SurfacePtr RenderText(TTF_Font* face, TTF_Font* rim, const std::string& text, Color color, TextAlign align,
                      int outline) {
  if (!TextFits(face, text, outline)) {
    SDL_SetError("the text would be drawn larger than %dx%d pixels", kMaxTextSide, kMaxTextSide);
    return nullptr;
  }
  const bool multiline = text.find('\n') != std::string::npos;
  const int wrapAlign = align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                        : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_CENTER;
  auto render = [&](TTF_Font* f, Color c) -> SurfacePtr {
    if (!f) return nullptr;
    const SDL_Color sc{c.r, c.g, c.b, 255};
    TTF_SetFontWrappedAlign(f, wrapAlign);
    return SurfacePtr(multiline ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), sc, 0)
                                : TTF_RenderUTF8_Blended(f, text.c_str(), sc));
  };
  SurfacePtr out = render(face, color);
  if (!out || outline <= 0) return out;
  // The outlined glyphs are the same glyphs grown by `outline` on every side:
  // lay the face over them, shifted by the outline.
  if (SurfacePtr under = render(rim, kOutlineColor)) {
    SDL_SetSurfaceBlendMode(out.get(), SDL_BLENDMODE_BLEND);
    SDL_Rect at{outline, outline, out->w, out->h};
    SDL_BlitSurface(out.get(), nullptr, under.get(), &at);
    out = std::move(under);
  }
  return out;
}

}  // namespace

const SceneDrawer::Tex* SceneDrawer::TextTexture(const Text& t, int pixelSize, int outline) {
  const TextKeyView key = TextKeyOf(t, pixelSize, outline);
  if (const Tex* cached = texts_.Find(key, frame_)) return cached;
  if (fonts_.size() + 2 > kMaxFonts) fonts_.clear();
  TTF_Font* face = Font(t.bold, pixelSize, 0);
  if (!face) return nullptr;
  SurfacePtr surface = RenderText(face, outline > 0 ? Font(t.bold, pixelSize, outline) : nullptr, t.text(), t.color,
                                  t.align, outline);
  return surface ? AddText(key, surface.get()) : nullptr;
}

const SceneDrawer::Tex* SceneDrawer::AddText(const TextKeyView& key, SDL_Surface* surface) {
  TexturePtr tex(SDL_CreateTextureFromSurface(renderer_, surface));
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
  return texts_.Add(TextKey{std::string(key.text), key.pixelSize, key.rgb, key.style, key.outline}, std::move(tex),
                    surface->w, surface->h, frame_);
}

void SceneDrawer::Blit(const Screen& screen, const Tex* tex, const SDL_Rect* src, const Rect& canvasRect,
                       float degrees, Color color, bool flipX, bool opaque) {
  DrawOp op;
  if (tex && tex->texture) {
    op.texture = tex->texture.get();
    op.serial = tex->serial;
    op.textureW = tex->w;
    op.textureH = tex->h;
  } else {
    op.texture = White();
    op.serial = whiteSerial_;
    op.textureW = op.textureH = 1;
    src = nullptr;
    opaque = false;
  }
  if (!op.texture || color.a == 0 || !(canvasRect.w > 0) || !(canvasRect.h > 0)) return;
  const Rect p = screen.CanvasToPixels(canvasRect);
  op.dst = {p.x, p.y, p.w, p.h};
  if (src) {
    op.part = true;
    op.src = *src;
  }
  op.r = color.r;
  op.g = color.g;
  op.b = color.b;
  op.a = color.a;
  op.blend = opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  // SDL turns clockwise on a y-down screen; the game's angles run counter-clockwise.
  op.angle = -degrees;
  op.flip = flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  ops_.push_back(op);
}

namespace {

/// SDL's software renderer turns or mirrors a copy through a picture of the
/// copy's whole size on screen, however little of it shows. One far larger
/// than the screen (sixteen times its area, and at least 2048 x 2048) is not
/// drawn rather than allocated.
bool TooLargeToTurn(SDL_Renderer* renderer, const SDL_FRect& dst) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return false;
  const double most = std::max(16.0 * w * h, 2048.0 * 2048.0);
  return !(static_cast<double>(dst.w) * dst.h <= most);
}

}  // namespace

void SceneDrawer::Run(const DrawOp& op) {
  // An upright opaque flat rectangle is a fill, the same pixels as the white
  // texel stretched over it, without scaling a texture over its whole area
  // (26 ms for a full-screen loading panel in software). A fill draws at least
  // a pixel, a copy narrower than one draws none.
  if (op.serial == whiteSerial_ && op.a == 255 && op.angle == 0 && op.flip == SDL_FLIP_NONE && !op.part &&
      op.dst.w >= 1 && op.dst.h >= 1) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 r = 0, g = 0, b = 0, a = 255;
    SDL_GetRenderDrawBlendMode(renderer_, &mode);
    SDL_GetRenderDrawColor(renderer_, &r, &g, &b, &a);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, op.r, op.g, op.b, 255);
    SDL_RenderFillRectF(renderer_, &op.dst);
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_SetRenderDrawColor(renderer_, r, g, b, a);
    return;
  }
  if ((op.angle != 0 || op.flip != SDL_FLIP_NONE) && TooLargeToTurn(renderer_, op.dst)) return;
  SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
  SDL_SetTextureAlphaMod(op.texture, op.a);
  SDL_SetTextureBlendMode(op.texture, op.blend);
  SDL_RenderCopyExF(renderer_, op.texture, op.part ? &op.src : nullptr, &op.dst, op.angle, nullptr, op.flip);
}

void SceneDrawer::DrawWorld(const Engine& engine, const Screen& screen) {
  using Item = WorldItem;
  std::vector<Item>& items = worldItems_;
  items.clear();
  for (const auto& o : engine.objects()) {
    if (o->pendingRemoval() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (auto* r = dynamic_cast<const SpriteRenderer*>(c.get()); r && r->enabled() && !r->sprite.empty())
        items.push_back({r, o.get(), static_cast<int>(items.size())});
  }
  // Ties keep scene order. (std::stable_sort would do that too, but it asks
  // for a buffer every frame.)
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.r->order < b.r->order || (a.r->order == b.r->order && a.index < b.index);
  });
  const Rect view = screen.visibleWorld();
  for (const Item& it : items) {
    const Vec2 at = it.o->position().xy() + it.r->offset;
    Vec2 size{std::fabs(it.r->size.x), std::fabs(it.r->size.y)};
    if (it.r->coverScreen) size = size * CoverScale(size, at, it.o->rotation(), view);
    const float w = size.x * kPixelsPerUnit, h = size.y * kPixelsPerUnit;
    if (!(w > 0) || !(h > 0)) continue;
    const Vec2 c = screen.WorldToCanvas(at);
    Rect canvasRect{c.x - w / 2, c.y - h / 2, w, h};
    float degrees = it.o->rotation() + it.r->turn;
    const bool upright = std::fmod(degrees, 360.0f) == 0;
    // Off screen (turned, it reaches no further than its diagonal): nothing to
    // draw, and nothing to rasterise for it.
    Rect px = screen.CanvasToPixels(canvasRect);
    if (!upright) {
      const float d = std::hypot(px.w, px.h);
      px = {px.x + px.w / 2 - d / 2, px.y + px.h / 2 - d / 2, d, d};
    }
    if (!(px.x < screen.pixelWidth && px.y < screen.pixelHeight && px.x + px.w > 0 && px.y + px.h > 0)) continue;
    // Drawn upright, a copy at the drawn size (mirrored, for a flipped sprite)
    // turns every frame's scaling into a plain copy. SDL draws the
    // rectangle's whole pixels.
    bool flip = it.r->flipX;
    const Rect exact = screen.CanvasToPixels(canvasRect);
    const int exactW = ToInt(exact.w), exactH = ToInt(exact.h);
    const Tex* t = upright ? FittedMade(it.r->sprite.path, exactW, exactH, flip) : nullptr;
    if (t) {
      flip = false;
    } else {
      t = Picture(it.r->sprite.path, w * screen.scale, h * screen.scale);
      if (!t) continue;
      if (const Tex* f = upright ? Fitted(it.r->sprite.path, *t, exactW, exactH, flip) : nullptr) {
        t = f;
        flip = false;
      } else if (!upright && it.r->turn != 0) {
        // Turned by animation: through copies turned once (turned_cache.cpp),
        // drawn one to one about the same centre.
        if (const Tex* f = Turned(it.r->sprite.path, *t, exactW, exactH, degrees, flip)) {
          // Half a pixel over, so the cut to whole pixels keeps the copy's size.
          const float cw = (static_cast<float>(f->w) + 0.5f) / screen.scale;
          const float ch = (static_cast<float>(f->h) + 0.5f) / screen.scale;
          canvasRect = {c.x - cw / 2, c.y - ch / 2, cw, ch};
          t = f;
          flip = false;
          degrees = 0;
        }
      }
    }
    Blit(screen, t, nullptr, canvasRect, degrees, it.r->color, flip, t->opaque);
  }
}

void SceneDrawer::DrawSlider(const Screen& screen, const Slider& s, const Rect& r, float shade) {
  const float t = std::clamp(s.normalized(), 0.0f, 1.0f);
  const Color shadeOnly = Shaded(Color{}, shade, 1);
  const Tex* track = Picture(s.track.path, r.w * screen.scale, r.h * screen.scale);
  if (track) Blit(screen, track, nullptr, r, 0, shadeOnly, false);
  else Blit(screen, nullptr, nullptr, r.Grown(0, -r.h * 0.3f), 0, Shaded({40, 44, 52, 220}, shade, 1), false);

  if (t > 0) {
    const Rect filled{r.x, r.y, r.w * t, r.h};
    const Tex* fill = Picture(s.fill.path, r.w * screen.scale, r.h * screen.scale);
    if (fill) {
      // The fill picture is cut, not squeezed, so its ends keep their shape.
      const SDL_Rect src{0, 0, RoundToInt(fill->w * t, 1, fill->w), fill->h};
      Blit(screen, fill, &src, filled, 0, shadeOnly, false);
    } else {
      Blit(screen, nullptr, nullptr, filled.Grown(0, -r.h * 0.3f), 0, Shaded({70, 180, 255, 255}, shade, 1), false);
    }
  }

  const float k = r.h * 1.3f;
  const Rect knobRect{r.x + r.w * t - k / 2, r.y + r.h / 2 - k / 2, k, k};
  const Tex* knob = Picture(s.knob.path, k * screen.scale, k * screen.scale);
  if (knob) Blit(screen, knob, nullptr, knobRect, 0, shadeOnly, false);
  else Blit(screen, nullptr, nullptr, knobRect, 0, Shaded({245, 245, 245, 255}, shade, 1), false);
}

void SceneDrawer::DrawText(const Screen& screen, const Text& t, const Rect& r, float shade, float alpha) {
  if (t.text().empty() || !(t.fontSize > 0)) return;
  const auto [px, outline] = TextPixels(t, screen);
  const Tex* tex = TextTexture(t, px, outline);
  if (!tex) return;
  // Work in output pixels so the glyphs land on whole pixels and stay crisp.
  const Rect box = screen.CanvasToPixels(r);
  const float w = static_cast<float>(tex->w), h = static_cast<float>(tex->h);
  float x = t.align == TextAlign::Left ? box.x : t.align == TextAlign::Right ? box.x + box.w - w : box.x + (box.w - w) / 2;
  float y = box.y + (box.h - h) / 2;
  const Color c = Shaded(Color{255, 255, 255, t.color.a}, shade, alpha);
  DrawOp op;
  op.texture = tex->texture.get();
  op.serial = tex->serial;
  op.textureW = tex->w;
  op.textureH = tex->h;
  op.dst = {std::round(x), std::round(y), w, h};
  op.r = c.r;
  op.g = c.g;
  op.b = c.b;
  op.a = c.a;
  ops_.push_back(op);
}

void SceneDrawer::DrawUi(const Engine& engine, const Screen& screen) {
  // Each element is laid out in its parent's rectangle as drawn, so whatever
  // sits on a pressed button shrinks and darkens with it.
  using Visual = UiVisual;
  std::vector<std::pair<const GameObject*, Visual>>& drawn = uiDrawn_;
  drawn.clear();
  for (const auto& op : engine.objects()) {
    const GameObject& o = *op;
    if (!o.ui() || o.pendingRemoval() || !o.activeInHierarchy()) continue;
    Visual parent{RootRect(*o.ui(), screen)};
    if (const GameObject* p = o.parent(); p && p->ui()) {
      // Parents come before their children, mostly just before.
      auto it = std::find_if(drawn.rbegin(), drawn.rend(), [p](const auto& d) { return d.first == p; });
      if (it == drawn.rend()) continue;  // the parent was not drawn, so neither is this
      parent = it->second;
    }
    Visual v = parent;
    v.rect = LayoutRect(*o.ui(), parent.rect);
    if (const Button* b = o.GetComponent<Button>(); b && b->enabled()) {
      if (!b->interactable) {
        v.shade *= kDisabledShade;
        v.alpha *= kDisabledAlpha;
      } else if (b->pressed()) {
        v.rect = v.rect.ScaledAboutCenter(kPressedScale);
        v.shade *= kPressedShade;
      }
    }
    drawn.emplace_back(&o, v);

    for (const auto& c : o.components()) {
      if (!c->enabled()) continue;
      if (auto* im = dynamic_cast<const Image*>(c.get())) {
        const Color color = Shaded(im->color, v.shade, v.alpha);
        if (im->sprite.empty()) {
          Blit(screen, nullptr, nullptr, v.rect, o.rotation(), color, false);
          continue;
        }
        const ImageFit fit = im->shownFit();
        const FittedPicture fp =
            FitPicture(fit, fit == ImageFit::Stretch ? 0 : NaturalAspect(im->sprite.path), v.rect);
        const bool upright = std::fmod(o.rotation(), 360.0f) == 0;
        const Rect exact = screen.CanvasToPixels(fp.dst);
        const int exactW = ToInt(exact.w), exactH = ToInt(exact.h);
        // The whole picture shown (a part of it is cut from the texture).
        const bool wholePart = fp.part.x <= 0 && fp.part.y <= 0 && fp.part.x + fp.part.w >= 1 && fp.part.y + fp.part.h >= 1;
        if (const Tex* f = wholePart && upright ? FittedMade(im->sprite.path, exactW, exactH) : nullptr) {
          Blit(screen, f, nullptr, fp.dst, o.rotation(), color, false, f->opaque);
          continue;
        }
        // Rasterised at the whole picture's size, so a cropped cover is as sharp as the rest.
        const Tex* t = Picture(im->sprite.path, fp.fullW * screen.scale, fp.fullH * screen.scale);
        if (!t) continue;
        const SDL_Rect src = TexelRect(fp.part, t->w, t->h);
        const bool whole = src.x == 0 && src.y == 0 && src.w == t->w && src.h == t->h;
        if (whole && upright) {
          if (const Tex* f = Fitted(im->sprite.path, *t, exactW, exactH)) t = f;
        }
        Blit(screen, t, whole ? nullptr : &src, fp.dst, o.rotation(), color, false, t->opaque);
      } else if (auto* sl = dynamic_cast<const Slider*>(c.get())) {
        DrawSlider(screen, *sl, v.rect, v.shade);
      } else if (auto* tx = dynamic_cast<const Text*>(c.get())) {
        DrawText(screen, *tx, v.rect, v.shade, v.alpha);
      }
    }
  }

  // The keyboard and gamepad focus: a white frame with a dark edge around the
  // focused element as drawn (pressed, it shrinks with it). It is never under a
  // panel, so it goes over everything.
  const GameObject* focused = engine.focus().shown() ? engine.focus().Current(engine, screen) : nullptr;
  for (const auto& [o, v] : drawn) {
    if (o != focused) continue;
    const float k = o->GetComponent<Slider>() ? v.rect.h * 0.65f : 0;  // round a slider's knob at either end
    for (const auto& [grow, width, color] : {std::tuple{4.0f, 11.0f, Color{8, 12, 28, 255}}, {4.0f, 7.0f, Color{}}}) {
      const Rect r = v.rect.Grown(grow + k, grow + k * 0.25f);
      Blit(screen, nullptr, nullptr, {r.x - width, r.y - width, r.w + 2 * width, width}, 0, color, false);
      Blit(screen, nullptr, nullptr, {r.x - width, r.y + r.h, r.w + 2 * width, width}, 0, color, false);
      Blit(screen, nullptr, nullptr, {r.x - width, r.y, width, r.h}, 0, color, false);
      Blit(screen, nullptr, nullptr, {r.x + r.w, r.y, width, r.h}, 0, color, false);
    }
    break;
  }
}

namespace {

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}
long long Area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

/// A flat colour: one texel, upright, unflipped.
bool IsFlat(const DrawOp& op) {
  return op.textureW == 1 && op.textureH == 1 && !op.part && op.angle == 0 && op.flip == SDL_FLIP_NONE;
}

/// Every pixel of `part` is written, unblended, by `op` alone.
bool CoversWhole(const DrawOp& op, const SDL_Rect& part) {
  return op.blend == SDL_BLENDMODE_NONE && op.a == 255 && op.clipExact && op.angle == 0 && op.flip == SDL_FLIP_NONE &&
         !IsFlat(op) && Holds(op.bounds, part);
}

/// Lays out one copy the way SDL's software renderer will draw it: it cuts
/// the destination to whole pixels by truncation; an upright, unflipped copy
/// goes down inside that rectangle, any other is turned and mirrored into a
/// picture of its own first and lands within the circle about the
/// rectangle's centre. Plain copies at their own size and turned or flipped
/// ones (their last step is such a copy) come out the same through a clip
/// rectangle. SDL's scaling starts from the clipped edge, so a scaled copy is
/// exact only when drawn whole, except a flat colour (one texel), which is
/// drawn into the clipped rectangle itself.
void LayOut(DrawOp& op, int targetW, int targetH) {
  if (!(std::fabs(op.dst.x) < 1e8f && std::fabs(op.dst.y) < 1e8f && op.dst.w < 1e8f && op.dst.h < 1e8f)) {
    // Beyond what an int holds: SDL's own cut to whole pixels is anyone's
    // guess, so the copy may touch anything.
    op.bounds = {0, 0, targetW, targetH};
    op.clipExact = false;
    return;
  }
  const int x = static_cast<int>(op.dst.x), y = static_cast<int>(op.dst.y);
  const int w = static_cast<int>(op.dst.w), h = static_cast<int>(op.dst.h);
  const bool plain = op.flip == SDL_FLIP_NONE && std::fmod(op.angle, 360.0) == 0;
  SDL_Rect b;
  if (plain) {
    b = {x, y, w, h};
    const int sw = op.part ? op.src.w : op.textureW, sh = op.part ? op.src.h : op.textureH;
    op.clipExact = (sw == w && sh == h) || IsFlat(op);
  } else {
    const double cx = x + w / 2.0, cy = y + h / 2.0, reach = std::hypot(w, h) / 2 + 3;
    b = {static_cast<int>(std::floor(cx - reach)), static_cast<int>(std::floor(cy - reach)),
         static_cast<int>(std::ceil(2 * reach)) + 1, static_cast<int>(std::ceil(2 * reach)) + 1};
    op.clipExact = true;
  }
  const SDL_Rect screen{0, 0, targetW, targetH};
  if (w <= 0 || h <= 0 || !SDL_IntersectRect(&b, &screen, &op.bounds)) op.bounds = {0, 0, 0, 0};
}

}  // namespace

void SceneDrawer::AddDirty(SDL_Rect r) {
  if (r.w <= 0 || r.h <= 0) return;
  // Overlapping parts become one, so no pixel is drawn twice for them.
  for (int i = 0; i < dirtyCount_;) {
    if (Overlap(dirty_[i], r)) {
      r = Union(r, dirty_[i]);
      dirty_[i] = dirty_[--dirtyCount_];
      i = 0;
    } else {
      ++i;
    }
  }
  if (dirtyCount_ < kMaxDirty) {
    dirty_[dirtyCount_++] = r;
    return;
  }
  // Full: into the part it grows least. Parts may then overlap, which costs
  // only time: each part is drawn afresh from the bottom.
  int best = 0;
  long long growth = -1;
  for (int i = 0; i < dirtyCount_; ++i) {
    const long long g = Area(Union(dirty_[i], r)) - Area(dirty_[i]);
    if (growth < 0 || g < growth) {
      growth = g;
      best = i;
    }
  }
  dirty_[best] = Union(dirty_[best], r);
}

bool SceneDrawer::RenderKept() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  // A window's surface keeps the last frame itself: it is the kept frame.
  const bool direct = targetKeepsPixels_ && !target;
  if (direct) {
    kept_.reset();
    if (!targetHoldsFrame_ || keptW_ != w || keptH_ != h) keptValid_ = false;
    keptW_ = w;
    keptH_ = h;
  } else if (!kept_ || keptW_ != w || keptH_ != h) {
    kept_.reset(SDL_CreateTexture(renderer_, keptFormat_, SDL_TEXTUREACCESS_TARGET, w, h));
    keptW_ = w;
    keptH_ = h;
    keptValid_ = false;
    if (!kept_) return false;
    SDL_SetTextureBlendMode(kept_.get(), SDL_BLENDMODE_NONE);
  }
  for (DrawOp& op : ops_) LayOut(op, w, h);

  // What changed since the last frame: the copies between the longest run
  // alike at the start and the longest alike at the end, where they were and
  // where they are. Copies alike on both sides cover the same pixels the same
  // way, so everywhere else the kept frame is already right.
  bool whole = !keptValid_;
  dirtyCount_ = 0;
  if (!whole) {
    const std::size_t n0 = lastOps_.size(), n1 = ops_.size(), n = std::min(n0, n1);
    std::size_t head = 0, tail = 0;
    while (head < n && ops_[head].SameAs(lastOps_[head])) ++head;
    while (tail < n - head && ops_[n1 - 1 - tail].SameAs(lastOps_[n0 - 1 - tail])) ++tail;
    if (n0 == n1) {
      for (std::size_t i = head; i < n1 - tail; ++i) {
        if (ops_[i].SameAs(lastOps_[i])) continue;
        AddDirty(lastOps_[i].bounds);
        AddDirty(ops_[i].bounds);
      }
    } else {
      for (std::size_t i = head; i < n0 - tail; ++i) AddDirty(lastOps_[i].bounds);
      for (std::size_t i = head; i < n1 - tail; ++i) AddDirty(ops_[i].bounds);
    }
    // A scaled copy that reaches into a changed part is drawn whole there.
    for (bool grown = true; grown;) {
      grown = false;
      for (const DrawOp& op : ops_) {
        if (op.clipExact || op.bounds.w <= 0) continue;
        for (int i = 0; i < dirtyCount_; ++i) {
          if (Overlap(dirty_[i], op.bounds) && !Holds(dirty_[i], op.bounds)) {
            dirty_[i] = Union(dirty_[i], op.bounds);
            grown = true;
          }
        }
      }
    }
    long long area = 0;
    for (int i = 0; i < dirtyCount_; ++i) area += Area(dirty_[i]);
    // Past half the screen, parts drawn over each other cost more than the whole.
    if (area * 2 > static_cast<long long>(w) * h) whole = true;
    stats_.redrawnPixels = area;
  }

  if (!direct && SDL_SetRenderTarget(renderer_, kept_.get()) != 0) return false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (whole) {
    SDL_RenderClear(renderer_);
    for (const DrawOp& op : ops_) Run(op);
    stats_.redrawnPixels = static_cast<long long>(w) * h;
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    for (int i = 0; i < dirtyCount_; ++i) {
      const SDL_Rect& part = dirty_[i];
      SDL_RenderSetClipRect(renderer_, &part);
      SDL_RenderFillRect(renderer_, &part);
      // What lies under an opaque copy that fills the whole part never shows.
      std::size_t from = 0;
      for (std::size_t k = ops_.size(); k-- > 0;)
        if (CoversWhole(ops_[k], part)) {
          from = k;
          break;
        }
      for (std::size_t k = from; k < ops_.size(); ++k) {
        const DrawOp& op = ops_[k];
        if (!Overlap(op.bounds, part)) continue;
        if (IsFlat(op)) {
          // A flat colour is the same texel everywhere; SDL's scaling would
          // cut a one-texel source down to nothing, so it gets the part
          // itself as its rectangle.
          DrawOp cut = op;
          SDL_Rect in;
          SDL_IntersectRect(&op.bounds, &part, &in);
          cut.dst = {static_cast<float>(in.x), static_cast<float>(in.y), static_cast<float>(in.w),
                     static_cast<float>(in.h)};
          Run(cut);
        } else {
          Run(op);
        }
      }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
  stats_.whole = whole;
  if (direct) {
    keptValid_ = true;
    targetHoldsFrame_ = true;
    return true;
  }
  if (SDL_SetRenderTarget(renderer_, target) != 0 || SDL_RenderCopy(renderer_, kept_.get(), nullptr, nullptr) != 0) {
    // The kept frame may be half drawn: this frame goes down directly, the
    // next from the start.
    SDL_SetRenderTarget(renderer_, target);
    keptValid_ = false;
    return false;
  }
  keptValid_ = true;
  return true;
}

void SceneDrawer::Render() {
  stats_ = {static_cast<int>(ops_.size()), true, 0};
  if (keepFrames_ && RenderKept()) return;
  keptValid_ = false;
  targetHoldsFrame_ = false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  for (const DrawOp& op : ops_) Run(op);
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0) stats_.redrawnPixels = static_cast<long long>(w) * h;
}

void SceneDrawer::Gather(const Engine& engine, const Screen& screen) {
  ++frame_;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  ops_.clear();
  madeFrom_.clear();
  frameFirstSerial_ = g_lastTextureSerial;
  if (engine.activeScene() != scene_) {
    // A new scene: what the screens before it showed goes before its first
    // frame loads its own pictures, so two screens' pictures are never held
    // at once. A picture the two share is decoded again.
    scene_ = engine.activeScene();
    sprites_.Evict(frame_, 0);
    fitted_.Evict(frame_, 0);
    texts_.Evict(frame_, 0);
  }
  DrawWorld(engine, screen);
  DrawUi(engine, screen);
}

void SceneDrawer::Draw(const Engine& engine, const Screen& screen) {
  Gather(engine, screen);
  Render();
  // Drawn but perhaps never presented (a screenshot): what the window shows
  // is not known any more.
  shown_.Forget();
  Finish(true);
}

bool SceneDrawer::DrawChanged(const Engine& engine, const Screen& screen) {
  Gather(engine, screen);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (shown_.Shows(ops_, lastOps_, w, h)) {
    // Nothing drawn; the textures of the frame on screen were all looked up
    // again, so none is let go while it shows.
    // The last frame's copies stay the ones to compare with (they hold
    // where they were laid out).
    stats_ = {static_cast<int>(ops_.size()), false, 0};
    Finish(false);
    return false;
  }
  Render();
  shown_.Presented(w, h);
  Finish(true);
  return true;
}

void SceneDrawer::Finish(bool drawn) {
  // The copies are compared with the next frame's; the textures they name
  // stay alive until then, as they were just drawn.
  if (drawn) std::swap(ops_, lastOps_);
  for (const SDL_Texture* base : madeFrom_) {
    const bool shown = std::any_of(lastOps_.begin(), lastOps_.end(), [&](const DrawOp& op) { return op.texture == base; });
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
  texts_.Evict(frame_, kEvictAfterFrames);
}

}  // namespace kick
