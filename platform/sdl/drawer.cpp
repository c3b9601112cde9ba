#include "platform/sdl/drawer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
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
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".svg";
}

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

SceneDrawer::SceneDrawer(SDL_Renderer* renderer, const AssetStore& assets, Log& log)
    : renderer_(renderer), assets_(assets), log_(log) {}

SceneDrawer::~SceneDrawer() {
  for (auto& [k, t] : sprites_) SDL_DestroyTexture(t.texture);
  for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
  for (auto& [k, f] : fonts_) TTF_CloseFont(f);
  if (white_) SDL_DestroyTexture(white_);
}

void SceneDrawer::LoadFailed(const std::string& what, const std::string& path) {
  if (!failed_.insert(path).second) return;
  const char* why = SDL_GetError();
  log_.Line("Cannot load " + what + " \"" + path + "\": " + (why && *why ? why : "unknown error"));
}

SDL_Texture* SceneDrawer::White() {
  if (white_) return white_;
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) return nullptr;
  SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  white_ = SDL_CreateTextureFromSurface(renderer_, s.get());
  if (white_) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
  return white_;
}

namespace {

/// SDL_image leaks a little when it fails to parse an SVG; a file that does not
/// even look like one is turned away before it gets that far.
SDL_Surface* LoadSvg(SDL_RWops* rw, int w, int h) {
  if (!IMG_isSVG(rw)) {
    SDL_SetError("not an SVG picture");
    return nullptr;
  }
  return IMG_LoadSizedSVG_RW(rw, w, h);
}

std::string PrerenderedPath(const std::string& svgPath) { return "prerendered/" + svgPath + ".png"; }

/// Reads a PNG's size from its header without decoding it.
bool PngSize(const std::filesystem::path& file, int* w, int* h) {
  RwPtr rw(SDL_RWFromFile(file.string().c_str(), "rb"));
  unsigned char head[24];
  if (!rw || SDL_RWread(rw.get(), head, 1, sizeof head) != sizeof head) return false;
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
    // A small rasterisation tells the picture's proportions without drawing it
    // at its full authored size.
    auto file = assets_.Resolve(path);
    RwPtr rw(file ? SDL_RWFromFile(file->string().c_str(), "rb") : nullptr);
    if (!file) SDL_SetError("not a path inside the assets");
    SurfacePtr probe(rw ? LoadSvg(rw.get(), 0, 256) : nullptr);
    if (!probe || probe->h <= 0) {
      LoadFailed("sprite", path);
      return 0;
    }
    aspect = static_cast<float>(probe->w) / static_cast<float>(probe->h);
  } else {
    const Tex* t = Picture(path, 1, 1);
    if (!t || t->h <= 0) return 0;
    aspect = static_cast<float>(t->w) / static_cast<float>(t->h);
  }
  aspects_[path] = aspect;
  return aspect;
}

const SceneDrawer::Tex* SceneDrawer::Picture(const std::string& path, float pw, float ph) {
  if (path.empty() || failed_.count(path)) return nullptr;
  std::string key = path;
  std::string loadPath = path;
  int rasterW = 0, rasterH = 0;
  if (IsSvg(path)) {
    const float aspect = NaturalAspect(path);
    if (aspect <= 0) return nullptr;
    pw = std::max(pw, 1.0f);
    ph = std::max(ph, 1.0f);
    // Rasterise along the side that needs the most pixels so the picture never
    // shows blurrier than its place on screen.
    const bool byWidth = pw / ph >= aspect;
    float v = static_cast<float>(RasterBucket(byWidth ? pw : ph));
    const float other = byWidth ? v / aspect : v * aspect;
    const float largest = std::max(v, other);
    if (largest > kMaxRaster) v = std::max(1.0f, std::floor(v * kMaxRaster / largest));
    (byWidth ? rasterW : rasterH) = static_cast<int>(v);
    key += byWidth ? "#w" : "#h";
    key += std::to_string(static_cast<int>(v));
    // The build's drawing serves from half to one and a half times its size:
    // smaller would shimmer, larger would blur, and the SVG does those sizes.
    const auto [nw, nh] = PrerenderedSize(path);
    const float natural = static_cast<float>(byWidth ? nw : nh);
    if (natural > 0 && v >= natural * 0.5f && v <= natural * 1.5f) {
      loadPath = PrerenderedPath(path);
      key = path + "#prerendered";
    }
  }
  if (auto it = sprites_.find(key); it != sprites_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  auto file = assets_.Resolve(loadPath);
  if (!file) {
    SDL_SetError("not a path inside the assets");
    LoadFailed("sprite", path);
    return nullptr;
  }
  RwPtr rw(SDL_RWFromFile(file->string().c_str(), "rb"));
  SurfacePtr surface;
  if (rw) {
    if (IsSvg(loadPath)) surface.reset(LoadSvg(rw.get(), rasterW, rasterH));
    else surface.reset(IMG_Load_RW(rw.release(), 1));
  }
  if (!surface) {
    LoadFailed("sprite", path);
    return nullptr;
  }
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface.get());
  if (!tex) {
    LoadFailed("sprite", path);
    return nullptr;
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  Tex& t = sprites_[key];
  t = {tex, surface->w, surface->h, frame_};
  return &t;
}

TTF_Font* SceneDrawer::Font(bool bold, int pixelSize, int outline) {
  const auto key = std::make_tuple(bold, pixelSize, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const std::string path = bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf";
  if (failed_.count(path)) return nullptr;
  // Window resizes make new sizes; fonts are cheap to reopen, so a full cache
  // simply starts over.
  if (fonts_.size() >= 48) {
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
  }
  auto file = assets_.Resolve(path);
  SDL_RWops* rw = file ? SDL_RWFromFile(file->string().c_str(), "rb") : nullptr;
  TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
  if (!f) {
    LoadFailed("font", path);
    return nullptr;
  }
  if (outline > 0) TTF_SetFontOutline(f, outline);
  fonts_[key] = f;
  return f;
}

const SceneDrawer::Tex* SceneDrawer::TextTexture(const Text& t, int pixelSize, int outline) {
  const std::uint32_t rgb = (std::uint32_t{t.color.r} << 16) | (std::uint32_t{t.color.g} << 8) | t.color.b;
  const int style = (t.bold ? 1 : 0) | (static_cast<int>(t.align) << 1);
  const auto key = std::make_tuple(t.text(), pixelSize, rgb, style, outline);
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  const bool multiline = t.text().find('\n') != std::string::npos;
  const int wrapAlign = t.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                        : t.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                      : TTF_WRAPPED_ALIGN_CENTER;
  auto render = [&](TTF_Font* f, Color c) -> SurfacePtr {
    if (!f) return nullptr;
    const SDL_Color sc{c.r, c.g, c.b, 255};
    TTF_SetFontWrappedAlign(f, wrapAlign);
    return SurfacePtr(multiline ? TTF_RenderUTF8_Blended_Wrapped(f, t.text().c_str(), sc, 0)
                                : TTF_RenderUTF8_Blended(f, t.text().c_str(), sc));
  };
  SurfacePtr face = render(Font(t.bold, pixelSize, 0), t.color);
  if (!face) return nullptr;
  if (outline > 0) {
    // The outlined glyphs are the same glyphs grown by `outline` on every side:
    // lay the face over them, shifted by the outline.
    SurfacePtr rim = render(Font(t.bold, pixelSize, outline), kOutlineColor);
    if (rim) {
      SDL_SetSurfaceBlendMode(face.get(), SDL_BLENDMODE_BLEND);
      SDL_Rect at{outline, outline, face->w, face->h};
      SDL_BlitSurface(face.get(), nullptr, rim.get(), &at);
      face = std::move(rim);
    }
  }
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, face.get());
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  Tex& out = texts_[key];
  out = {tex, face->w, face->h, frame_};
  return &out;
}

void SceneDrawer::Blit(const Screen& screen, SDL_Texture* tex, const SDL_Rect* src, const Rect& canvasRect,
                       float degrees, Color color, bool flipX) {
  if (!tex) {
    tex = White();
    src = nullptr;
  }
  if (!tex || color.a == 0 || !(canvasRect.w > 0) || !(canvasRect.h > 0)) return;
  const Rect p = screen.CanvasToPixels(canvasRect);
  const SDL_FRect dst{p.x, p.y, p.w, p.h};
  SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(tex, color.a);
  // SDL turns clockwise on a y-down screen; the game's angles run counter-clockwise.
  SDL_RenderCopyExF(renderer_, tex, src, &dst, -degrees, nullptr, flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void SceneDrawer::DrawWorld(const Engine& engine, const Screen& screen) {
  struct Item {
    const SpriteRenderer* r;
    const GameObject* o;
  };
  std::vector<Item> items;
  for (const auto& o : engine.objects()) {
    if (o->pendingRemoval() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (auto* r = dynamic_cast<const SpriteRenderer*>(c.get()); r && r->enabled() && !r->sprite.empty())
        items.push_back({r, o.get()});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.r->order < b.r->order; });
  for (const Item& it : items) {
    const float w = std::fabs(it.r->size.x) * kPixelsPerUnit, h = std::fabs(it.r->size.y) * kPixelsPerUnit;
    if (!(w > 0) || !(h > 0)) continue;
    const Vec2 c = screen.WorldToCanvas(it.o->position().xy());
    const Tex* t = Picture(it.r->sprite.path, w * screen.scale, h * screen.scale);
    if (!t) continue;
    Blit(screen, t->texture, nullptr, {c.x - w / 2, c.y - h / 2, w, h}, it.o->rotation(), it.r->color, it.r->flipX);
  }
}

void SceneDrawer::DrawSlider(const Screen& screen, const Slider& s, const Rect& r, float shade) {
  const float t = std::clamp(s.normalized(), 0.0f, 1.0f);
  const Color shadeOnly = Shaded(Color{}, shade, 1);
  const Tex* track = Picture(s.track.path, r.w * screen.scale, r.h * screen.scale);
  if (track) Blit(screen, track->texture, nullptr, r, 0, shadeOnly, false);
  else Blit(screen, nullptr, nullptr, r.Grown(0, -r.h * 0.3f), 0, Shaded({40, 44, 52, 220}, shade, 1), false);

  if (t > 0) {
    const Rect filled{r.x, r.y, r.w * t, r.h};
    const Tex* fill = Picture(s.fill.path, r.w * screen.scale, r.h * screen.scale);
    if (fill) {
      // The fill picture is cut, not squeezed, so its ends keep their shape.
      const SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(fill->w * t))), fill->h};
      Blit(screen, fill->texture, &src, filled, 0, shadeOnly, false);
    } else {
      Blit(screen, nullptr, nullptr, filled.Grown(0, -r.h * 0.3f), 0, Shaded({70, 180, 255, 255}, shade, 1), false);
    }
  }

  const float k = r.h * 1.3f;
  const Rect knobRect{r.x + r.w * t - k / 2, r.y + r.h / 2 - k / 2, k, k};
  const Tex* knob = Picture(s.knob.path, k * screen.scale, k * screen.scale);
  if (knob) Blit(screen, knob->texture, nullptr, knobRect, 0, shadeOnly, false);
  else Blit(screen, nullptr, nullptr, knobRect, 0, Shaded({245, 245, 245, 255}, shade, 1), false);
}

void SceneDrawer::DrawText(const Screen& screen, const Text& t, const Rect& r, float shade, float alpha) {
  if (t.text().empty() || !(t.fontSize > 0)) return;
  const int px = std::clamp(static_cast<int>(std::lround(t.fontSize * screen.scale)), 1, 1000);
  const int outline = t.outline > 0 ? std::max(1, static_cast<int>(std::lround(t.outline * screen.scale))) : 0;
  const Tex* tex = TextTexture(t, px, outline);
  if (!tex) return;
  // Work in output pixels so the glyphs land on whole pixels and stay crisp.
  const Rect box = screen.CanvasToPixels(r);
  const float w = static_cast<float>(tex->w), h = static_cast<float>(tex->h);
  float x = t.align == TextAlign::Left ? box.x : t.align == TextAlign::Right ? box.x + box.w - w : box.x + (box.w - w) / 2;
  float y = box.y + (box.h - h) / 2;
  const SDL_FRect dst{std::round(x), std::round(y), w, h};
  const Color c = Shaded(Color{255, 255, 255, t.color.a}, shade, alpha);
  SDL_SetTextureColorMod(tex->texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex->texture, c.a);
  SDL_RenderCopyF(renderer_, tex->texture, nullptr, &dst);
}

void SceneDrawer::DrawUi(const Engine& engine, const Screen& screen) {
  // Each element is laid out in its parent's rectangle as drawn, so whatever
  // sits on a pressed button shrinks and darkens with it.
  struct Visual {
    Rect rect;
    float shade = 1, alpha = 1;
  };
  std::unordered_map<const GameObject*, Visual> drawn;
  for (const auto& op : engine.objects()) {
    const GameObject& o = *op;
    if (!o.ui() || o.pendingRemoval() || !o.activeInHierarchy()) continue;
    Visual parent{RootRect(*o.ui(), screen)};
    if (const GameObject* p = o.parent(); p && p->ui()) {
      auto it = drawn.find(p);
      if (it == drawn.end()) continue;  // the parent was not drawn, so neither is this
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
    drawn[&o] = v;

    for (const auto& c : o.components()) {
      if (!c->enabled()) continue;
      if (auto* im = dynamic_cast<const Image*>(c.get())) {
        const Color color = Shaded(im->color, v.shade, v.alpha);
        if (im->sprite.empty()) {
          Blit(screen, nullptr, nullptr, v.rect, o.rotation(), color, false);
          continue;
        }
        Rect r = v.rect;
        if (im->preserveAspect) {
          const float a = NaturalAspect(im->sprite.path);
          if (a > 0 && r.h > 0) {
            const float w = std::min(r.w, r.h * a), h = w / a;
            r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
          }
        }
        if (const Tex* t = Picture(im->sprite.path, r.w * screen.scale, r.h * screen.scale))
          Blit(screen, t->texture, nullptr, r, o.rotation(), color, false);
      } else if (auto* sl = dynamic_cast<const Slider*>(c.get())) {
        DrawSlider(screen, *sl, v.rect, v.shade);
      } else if (auto* tx = dynamic_cast<const Text*>(c.get())) {
        DrawText(screen, *tx, v.rect, v.shade, v.alpha);
      }
    }
  }
}

void SceneDrawer::Evict() {
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    if (it->second.lastUsed + kEvictAfterFrames < frame_) {
      SDL_DestroyTexture(it->second.texture);
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.lastUsed + kEvictAfterFrames < frame_) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

void SceneDrawer::Draw(const Engine& engine, const Screen& screen) {
  ++frame_;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  DrawWorld(engine, screen);
  DrawUi(engine, screen);
  Evict();
}

}  // namespace kick
