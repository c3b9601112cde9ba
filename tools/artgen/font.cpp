/*
 * Fits a line of text into a box and draws it as SVG strokes. Each character's centre-line path is
 * looked up, the whole line is measured in font units, and one scale then maps every path into
 * page coordinates. The paths are joined into a single outline that is stroked repeatedly from
 * wide to narrow, so halo, outline and face are the same shape at different widths. Measuring
 * comes first and looks up every character, so empty text or a missing glyph throws before
 * anything is drawn.
 */
#include "font.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace artgen {
namespace {

// Letters are centre-line strokes on a cap height of 8 units, drawn with a
// 2.5 unit stem. Curves share a 2.2 corner radius so the face stays chunky.
constexpr double kCap = 8.0;
// Strokes are centred on the glyph lines, so half of this, 1.25 units, sticks out beyond a glyph's
// stated width and height on each side.
constexpr double kStem = 2.5;

// w is the distance between the outermost centre lines, without the stem, which is why '!' and ':'
// can have a width of 0. In d, y runs downwards from 0 at the cap line to 8 at the baseline.
struct Glyph {
    char c;
    double w;
    const char* d;
};

// Letters are stored in upper case only, to match the conversion in glyphFor. The space has an
// empty path and just moves the pen.
constexpr Glyph kGlyphs[] = {
    {'A', 5, "M0 8 V2.2 A2.2 2.2 0 0 1 2.2 0 H2.8 A2.2 2.2 0 0 1 5 2.2 V8 M0 4.9 H5"},
    {'B', 5.1, "M0 8 V0 H3 A1.9 1.9 0 0 1 3 3.8 H0 M3 3.8 A2.1 2.1 0 0 1 3 8 H0"},
    {'C', 5, "M5 0 H2.2 A2.2 2.2 0 0 0 0 2.2 V5.8 A2.2 2.2 0 0 0 2.2 8 H5"},
    {'D', 5, "M0 0 V8 H2.4 A2.6 2.6 0 0 0 5 5.4 V2.6 A2.6 2.6 0 0 0 2.4 0 Z"},
    {'E', 4.8, "M4.8 0 H0 V8 H4.8 M0 4 H3.8"},
    {'F', 4.8, "M4.8 0 H0 V8 M0 4 H3.8"},
    {'G', 5, "M5 0 H2.2 A2.2 2.2 0 0 0 0 2.2 V5.8 A2.2 2.2 0 0 0 2.2 8 H5 V4.4 H3"},
    {'H', 5, "M0 0 V8 M5 0 V8 M0 4 H5"},
    {'I', 3.6, "M0 0 H3.6 M1.8 0 V8 M0 8 H3.6"},
    {'J', 5, "M1.4 0 H5 V5.8 A2.2 2.2 0 0 1 2.8 8 H2.2 A2.2 2.2 0 0 1 0 5.8"},
    {'K', 5, "M0 0 V8 M5 0 L1.1 4 L5 8 M0 4 H1.1"},
    {'L', 4.6, "M0 0 V8 H4.6"},
    {'M', 6.2, "M0 8 V0 L3.1 4.4 L6.2 0 V8"},
    {'N', 5, "M0 8 V0 L5 8 V0"},
    {'O', 5,
     "M2.2 0 H2.8 A2.2 2.2 0 0 1 5 2.2 V5.8 A2.2 2.2 0 0 1 2.8 8 H2.2 A2.2 2.2 0 0 1 0 5.8 "
     "V2.2 A2.2 2.2 0 0 1 2.2 0 Z"},
    {'P', 5, "M0 8 V0 H2.8 A2.2 2.2 0 0 1 2.8 4.4 H0"},
    {'Q', 5,
     "M2.2 0 H2.8 A2.2 2.2 0 0 1 5 2.2 V5.8 A2.2 2.2 0 0 1 2.8 8 H2.2 A2.2 2.2 0 0 1 0 5.8 "
     "V2.2 A2.2 2.2 0 0 1 2.2 0 Z M3.3 5.7 L5.5 8.5"},
    {'R', 5, "M0 8 V0 H2.8 A2.2 2.2 0 0 1 2.8 4.4 H0 M2.6 4.4 L5 8"},
    {'S', 5, "M5 0 H2 A2 2 0 0 0 2 4 H3 A2 2 0 0 1 3 8 H0"},
    {'T', 5.6, "M0 0 H5.6 M2.8 0 V8"},
    {'U', 5, "M0 0 V5.8 A2.2 2.2 0 0 0 2.2 8 H2.8 A2.2 2.2 0 0 0 5 5.8 V0"},
    {'V', 5.4, "M0 0 L2.7 8 L5.4 0"},
    {'W', 6.6, "M0 0 L1.5 8 L3.3 3 L5.1 8 L6.6 0"},
    {'X', 5, "M0 0 L5 8 M5 0 L0 8"},
    {'Y', 5.2, "M0 0 L2.6 4 L5.2 0 M2.6 4 V8"},
    {'Z', 5, "M0 0 H5 L0 8 H5"},
    {'0', 4.8,
     "M2.2 0 H2.6 A2.2 2.2 0 0 1 4.8 2.2 V5.8 A2.2 2.2 0 0 1 2.6 8 H2.2 A2.2 2.2 0 0 1 0 5.8 "
     "V2.2 A2.2 2.2 0 0 1 2.2 0 Z"},
    {'1', 4.4, "M0.3 1.7 L2.2 0 V8 M0 8 H4.4"},
    {'2', 5, "M0 2.2 A2.2 2.2 0 0 1 2.2 0 H2.8 A2.2 2.2 0 0 1 5 2.2 Q5 3.4 3.6 4.6 L0 8 H5"},
    {'3', 5, "M0 0 H3 A2 2 0 0 1 3 4 H1.6 M3 4 A2 2 0 0 1 3 8 H0"},
    {'4', 5.4, "M3.8 8 V0 L0 5.4 H5.4"},
    {'5', 5, "M4.8 0 H0.2 L0 3.6 H2.8 A2.2 2.2 0 0 1 2.8 8 H0"},
    {'6', 5,
     "M4.6 0 H2.2 A2.2 2.2 0 0 0 0 2.2 V5.8 A2.2 2.2 0 0 0 2.2 8 H2.8 A2.2 2.2 0 0 0 5 5.8 "
     "A2.2 2.2 0 0 0 2.8 3.6 H0.3"},
    {'7', 5, "M0 0 H5 L1.8 8"},
    {'8', 5,
     "M1.9 3.8 A1.9 1.9 0 0 1 1.9 0 H3.1 A1.9 1.9 0 0 1 3.1 3.8 Z M2 3.8 H3 A2.1 2.1 0 0 1 3 8 "
     "H2 A2.1 2.1 0 0 1 2 3.8 Z"},
    {'9', 5,
     "M0.4 8 H2.8 A2.2 2.2 0 0 0 5 5.8 V2.2 A2.2 2.2 0 0 0 2.8 0 H2.2 A2.2 2.2 0 0 0 0 2.2 "
     "A2.2 2.2 0 0 0 2.2 4.4 H4.7"},
    {'!', 0, "M0 0 V4.8 M0 7.6 V8"},
    {':', 0, "M0 1.8 V2.3 M0 5.7 V6.2"},
    {'-', 3.4, "M0 4.2 H3.4"},
    {' ', 2.4, ""},
};

// Lower case shares the upper case shapes. The casts to unsigned char matter because toupper is
// undefined for negative values, which bytes outside ASCII can be. The error gives the numeric
// code since such a byte may not be printable.
const Glyph& glyphFor(char c) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs) {
        if (g.c == up) {
            return g;
        }
    }
    throw std::runtime_error(std::string("the block font has no glyph for character code ") +
                             std::to_string(static_cast<int>(static_cast<unsigned char>(c))));
}

// Tells placeGlyph how many numbers to read after a command; the largest count, 7, is the size of
// its buffer. Lower case commands throw here, which enforces the rule that glyph data is absolute.
int argCount(char cmd) {
    switch (cmd) {
        case 'M':
        case 'L':
            return 2;
        case 'H':
        case 'V':
            return 1;
        case 'C':
            return 6;
        case 'Q':
            return 4;
        case 'A':
            return 7;
        case 'Z':
            return 0;
        default:
            throw std::runtime_error(std::string("glyph path uses unsupported command ") + cmd);
    }
}

// Rewrites one glyph outline at pen position (ox, oy) and scale s. Glyph data
// only uses absolute commands, so scaling each coordinate is exact.
void placeGlyph(std::string& out, std::string_view d, double ox, double oy, double s) {
    std::size_t i = 0;
    char cmd = 0;
    auto skipSpace = [&] {
        while (i < d.size() && (d[i] == ' ' || d[i] == ',')) {
            ++i;
        }
    };
    // Reads an optional sign, digits and points. Exponents are not recognised, so glyph data must
    // use plain decimals.
    auto readNum = [&]() -> double {
        skipSpace();
        const std::size_t start = i;
        if (i < d.size() && (d[i] == '-' || d[i] == '+')) {
            ++i;
        }
        while (i < d.size() && (std::isdigit(static_cast<unsigned char>(d[i])) || d[i] == '.')) {
            ++i;
        }
        if (start == i) {
            throw std::runtime_error("malformed glyph path");
        }
        return std::stod(std::string(d.substr(start, i - start)));
    };
    while (true) {
        skipSpace();
        if (i >= d.size()) {
            break;
        }
        if (std::isalpha(static_cast<unsigned char>(d[i]))) {
            cmd = d[i++];
        } else if (cmd == 0 || cmd == 'Z') {
            throw std::runtime_error("malformed glyph path");
        } else if (cmd == 'M') {
            cmd = 'L';  // implicit line-to after a move, as in SVG
        }
        const int n = argCount(cmd);
        double a[7] = {};
        for (int k = 0; k < n; ++k) {
            a[k] = readNum();
        }
        auto X = [&](double v) { return num(ox + v * s); };
        auto Y = [&](double v) { return num(oy + v * s); };
        // out may already hold earlier glyphs, because drawText gathers a whole word in one
        // string.
        if (!out.empty()) {
            out += ' ';
        }
        out += cmd;
        switch (cmd) {
            case 'M':
            case 'L':
                out += X(a[0]) + ' ' + Y(a[1]);
                break;
            case 'H':
                out += X(a[0]);
                break;
            case 'V':
                out += Y(a[0]);
                break;
            case 'C':
                out += X(a[0]) + ' ' + Y(a[1]) + ' ' + X(a[2]) + ' ' + Y(a[3]) + ' ' + X(a[4]) +
                       ' ' + Y(a[5]);
                break;
            case 'Q':
                out += X(a[0]) + ' ' + Y(a[1]) + ' ' + X(a[2]) + ' ' + Y(a[3]);
                break;
            case 'A':
                // Radii are lengths, so they are scaled but not shifted by the pen position. The
                // rotation and the two flags pass through unchanged, and only the end point is
                // placed like other coordinates.
                out += num(a[0] * s) + ' ' + num(a[1] * s) + ' ' + num(a[2]) + ' ' +
                       (a[3] != 0 ? '1' : '0') + ' ' + (a[4] != 0 ? '1' : '0') + ' ' + X(a[5]) +
                       ' ' + Y(a[6]);
                break;
            default:
                break;
        }
    }
}

struct Layout {
    double width = 0;   // font units, including outline and extrusion
    double height = 0;
    // Signed sideways shift over the full height; drawText needs the sign to know which side the
    // lean takes up.
    double slantExtra = 0;
};

Layout measure(std::string_view text, const TextStyle& st) {
    if (text.empty()) {
        throw std::runtime_error("empty text");
    }
    Layout l;
    double pen = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        pen += glyphFor(text[k]).w;
        // Spacing goes between characters only. "HI" measures 5 + 2.5 + 3.6 = 11.1 plus one
        // tracking.
        if (k + 1 < text.size()) {
            pen += kStem + st.tracking;
        }
    }
    const double pad = kStem / 2 + st.outline_width + st.halo_width;
    // The padding counts at top and bottom, but depth only once because the extrusion goes
    // downwards.
    l.height = kCap + 2 * pad + st.depth;
    l.slantExtra = std::tan(st.slant_deg * kPi / 180.0) * l.height;
    l.width = pen + 2 * pad + std::abs(l.slantExtra);
    return l;
}

}  // namespace

// Returns one box per character in page coordinates, spaces included. Characters found in
// leave_gap keep their box and their advance but are not drawn, so the caller can put something
// else there. The comparison is case sensitive, unlike the glyph lookup.
std::vector<GlyphBox> drawText(Svg& svg, std::string_view text, double x, double y, double w,
                               double h, const TextStyle& st, std::string_view leave_gap) {
    const Layout l = measure(text, st);
    // The tighter direction sets the scale, so letters keep their proportions: a 20 x 10 layout in
    // a 100 x 40 box gets min(5, 4) = 4 and is centred with 10 to spare on each side.
    const double s = std::min(w / l.width, h / l.height);
    const double pad = kStem / 2 + st.outline_width + st.halo_width;
    // A negative slant leans the tops to the left, so the text starts further right by that amount
    // to stay in the box.
    const double left = x + (w - l.width * s) / 2 + std::max(0.0, -l.slantExtra) * s;
    const double top = y + (h - l.height * s) / 2;
    const double ox = left + pad * s;
    const double oy = top + pad * s;

    std::vector<GlyphBox> boxes;
    std::string body;
    double pen = 0;
    for (char c : text) {
        const Glyph& g = glyphFor(c);
        // The box takes in stem, outline and halo on every side, but not the extrusion.
        boxes.push_back({c, ox + (pen - pad) * s, top, (g.w + 2 * pad) * s,
                         (kCap + 2 * pad) * s});
        if (leave_gap.find(c) == std::string_view::npos) {
            placeGlyph(body, g.d, ox + pen * s, oy, s);
        }
        pen += g.w + kStem + st.tracking;
    }
    const bool slanted = st.slant_deg != 0;
    const double base = oy + kCap * s;
    if (slanted) {
        const double lean = std::tan(st.slant_deg * kPi / 180.0);
        for (GlyphBox& b : boxes) {
            // The skew moves a point sideways in proportion to its height above the baseline.
            // Boxes stay upright, so each is moved by the shift at its middle: 20 above the
            // baseline with a lean of 0.2 gives 4.
            b.x += lean * (base - (b.y + b.h / 2));
        }
    }
    // Only spaces or left-out characters, so there is nothing to stroke. Returning before the
    // group is opened keeps open and close paired.
    if (body.empty()) {
        return boxes;
    }
    // skewX pivots on y = 0, so the baseline is moved there and back. The angle is negated because
    // SVG's y axis points down, and a positive slant should lean the tops to the right.
    if (slanted) {
        // Lean around the baseline so the word keeps its footprint.
        svg.open("translate(0 " + num(base) + ") skewX(" + num(-st.slant_deg) + ") translate(0 " +
                 num(-base) + ")");
    }
    // The outline width counts twice because a stroke grows equally to both sides of the centre
    // line.
    const double outer = (kStem + 2 * st.outline_width) * s;
    Style layer = stroke(st.outline, outer);
    layer.opacity = st.opacity;
    std::string lowered;
    if (st.depth > 0) {
        // The extrusion is the same outline pushed down, drawn first.
        double pen2 = 0;
        for (char c : text) {
            const Glyph& g = glyphFor(c);
            if (leave_gap.find(c) == std::string_view::npos) {
                // The advance must match the loop that built body, or the extrusion would drift
                // away from its letters.
                placeGlyph(lowered, g.d, ox + pen2 * s, oy + st.depth * s, s);
            }
            pen2 += g.w + kStem + st.tracking;
        }
        // Both halos go down before either outline, otherwise the halo of the upper copy would
        // cover the extrusion.
        if (st.halo_width > 0) {
            Style halo = stroke(st.halo, outer + 2 * st.halo_width * s);
            halo.opacity = st.opacity;
            svg.path(lowered, halo);
            svg.path(body, halo);
        }
        svg.path(lowered, layer);
    } else if (st.halo_width > 0) {
        Style halo = stroke(st.halo, outer + 2 * st.halo_width * s);
        halo.opacity = st.opacity;
        svg.path(body, halo);
    }
    // Outline first, then the narrower face on its centre, which leaves outline_width showing on
    // each side.
    svg.path(body, layer);
    Style face = stroke(st.fill, kStem * s);
    face.opacity = st.opacity;
    svg.path(body, face);
    if (slanted) {
        svg.close();
    }
    return boxes;
}

}  // namespace artgen
