#pragma once
/// Rendered texts and the fonts they are drawn in, as the drawer caches them.
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/sdl/texture_cache.h"

namespace kick {

class AssetStore;
class Text;

struct FontCloser {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontCloser>;

/// What a rendered text is cached by: the text, pixel size, rgb, bold and
/// alignment, outline pixels. Looked up through TextKeyView, so finding a text
/// drawn before copies nothing.
struct TextKey {
  std::string text;
  int pixelSize = 0;
  std::uint32_t rgb = 0;
  int style = 0, outline = 0;
};
struct TextKeyView {
  std::string_view text;
  int pixelSize = 0;
  std::uint32_t rgb = 0;
  int style = 0, outline = 0;
};
struct TextKeyLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return std::tie(a.pixelSize, a.rgb, a.style, a.outline) < std::tie(b.pixelSize, b.rgb, b.style, b.outline) ||
           (std::tie(a.pixelSize, a.rgb, a.style, a.outline) == std::tie(b.pixelSize, b.rgb, b.style, b.outline) &&
            std::string_view(a.text) < std::string_view(b.text));
  }
};

/// Texts drawn into textures, cached by what they look like, and the fonts
/// they are drawn in.
class TextCache {
 public:
  /// The renderer is the caller's and must outlive the cache.
  TextCache(SDL_Renderer* renderer, const AssetStore& assets, LoadFailures& failures);

  /// `t` drawn at `pixelSize` with `outline` pixels of outline, marked as
  /// drawn in `frame`; nullptr when it cannot be drawn.
  const CachedTexture* TextTexture(const Text& t, int pixelSize, int outline, std::uint64_t frame);
  /// Lets go of every text not drawn in the last `idleFrames` frames.
  void Evict(std::uint64_t frame, std::uint64_t idleFrames) { texts_.Evict(frame, idleFrames); }
  std::size_t size() const { return texts_.size(); }

 private:
  /// Caches a drawn text as a texture.
  const CachedTexture* AddText(const TextKeyView& key, SDL_Surface* surface, std::uint64_t frame);
  TTF_Font* Font(bool bold, int pixelSize, int outline);

  SDL_Renderer* renderer_;
  const AssetStore& assets_;
  LoadFailures& failures_;
  // (text, pixel size, rgb, bold and alignment, outline pixels)
  TextureCache<std::map<TextKey, CachedTexture, TextKeyLess>> texts_;
  /// The regular and the bold font file's bytes, read on first use (empty when
  /// unreadable); every size of a font reads from them, so they outlive `fonts_`.
  std::optional<std::string> fontFiles_[2];
  std::map<std::tuple<bool, int, int>, FontPtr> fonts_;
};

}  // namespace kick
