#include "platform/sdl/text_cache.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/assets.h"
#include "platform/ui.h"

namespace kick {

namespace {

constexpr Color kOutlineColor{18, 18, 24, 255};

/// Fonts held at most (sizes times boldness times outlines).
constexpr std::size_t kMaxFonts = 48;

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, const AssetStore& assets, LoadFailures& failures)
    : renderer_(renderer), assets_(assets), failures_(failures) {
  // The clock and the score make a new text now and then all match long.
  texts_.Reserve(TextureCache<std::map<TextKey, CachedTexture, TextKeyLess>>::kMaxSpare,
                 [](std::size_t i) { return TextKey{std::string(), -1 - static_cast<int>(i)}; });
}

TTF_Font* TextCache::Font(bool bold, int pixelSize, int outline) {
  const auto key = std::make_tuple(bold, pixelSize, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  const std::string path = bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf";
  if (failures_.Has(path)) return nullptr;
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
    failures_.Note("font", path);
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

const CachedTexture* TextCache::TextTexture(const Text& t, int pixelSize, int outline, std::uint64_t frame) {
  const TextKeyView key = TextKeyOf(t, pixelSize, outline);
  if (const CachedTexture* cached = texts_.Find(key, frame)) return cached;
  if (fonts_.size() + 2 > kMaxFonts) fonts_.clear();
  TTF_Font* face = Font(t.bold, pixelSize, 0);
  if (!face) return nullptr;
  SurfacePtr surface = RenderText(face, outline > 0 ? Font(t.bold, pixelSize, outline) : nullptr, t.text(), t.color,
                                  t.align, outline);
  return surface ? AddText(key, surface.get(), frame) : nullptr;
}

const CachedTexture* TextCache::AddText(const TextKeyView& key, SDL_Surface* surface, std::uint64_t frame) {
  TexturePtr tex(SDL_CreateTextureFromSurface(renderer_, surface));
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
  return texts_.Add(TextKey{std::string(key.text), key.pixelSize, key.rgb, key.style, key.outline}, std::move(tex),
                    surface->w, surface->h, frame);
}

}  // namespace kick
