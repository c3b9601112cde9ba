#pragma once
/// Rendered texts and the fonts they are drawn in, as the drawer caches them.
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

namespace kick {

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

}  // namespace kick
