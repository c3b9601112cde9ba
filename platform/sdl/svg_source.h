#pragma once
/// SVG pictures as SDL_image may safely be handed them: read from the assets
/// only when their root element states a size, and rasterised at a size.
#include <optional>
#include <string>

#include "platform/sdl/texture_cache.h"

namespace kick {

class AssetStore;

/// The size an SVG states for itself, in pixels.
struct SvgSize {
  double w = 0, h = 0;
};

/// An SVG file's text and the size it states.
struct SvgSource {
  std::string text;
  SvgSize size;
};

/// Reads an SVG asset, or returns nothing (with the reason in SDL's error) when
/// it cannot be read or is not a picture SDL_image can safely take.
std::optional<SvgSource> ReadSvg(const AssetStore& assets, const std::string& path);

/// The picture rasterised `w` pixels wide or `h` high (whichever is not 0).
SurfacePtr RasteriseSvg(const SvgSource& svg, int w, int h);

}  // namespace kick
