// Built-in block-capital font. The rasteriser has no text support, so every
// letter in the game's art is a set of thick strokes laid over a darker,
// wider copy of the same strokes: one silhouette outline for a whole word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "svg.hpp"

namespace artgen {

struct TextStyle {
    std::string fill = "#ffffff";  // colour or gradient paint (object-box units span the word)
    Rgb outline = kInk;
    double outline_width = 1.0;  // per side, in font units (letter stem is 2.5)
    double depth = 0.9;          // a drop-down extrusion under the letters, font units
    double slant_deg = 0;        // sporty italic when non-zero
    double tracking = 1.1;       // gap between letters, font units
    double opacity = 1.0;
    double halo_width = 0;  // optional outer rim beyond the outline, font units
    Rgb halo = Rgb{255, 255, 255};
};

struct GlyphBox {
    char c;
    double x, y, w, h;  // rendered glyph including outline, in picture units (after slant)
};

// Draws `text` as large as fits inside the box, centred in it. Characters
// listed in `leave_gap` are laid out but not drawn, so a caller can put a
// picture (a ball instead of an O) in their place. Throws on characters the
// font does not have.
std::vector<GlyphBox> drawText(Svg& svg, std::string_view text, double x, double y, double w,
                               double h, const TextStyle& style, std::string_view leave_gap = {});

}  // namespace artgen
