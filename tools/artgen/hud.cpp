// Title logo, the in-match scoreboard backing, the end-of-match banners and the
// page's home-screen icon.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "art.hpp"
#include "font.hpp"

namespace artgen {
namespace {
// Each function builds one fixed-size picture by painting shapes from back to front, so the order
// of the calls is the layering and moving one changes what it covers. Gradients are requested from
// the same Svg first, and the string that comes back serves as a fill. Lettering goes through
// drawText, whose returned glyph boxes tell the logo where to place its ball.
const Rgb kWhite{255, 255, 255};
}

Svg logo() {
    Svg svg(1200, 300);
    // A swoosh under the word, like the curve of a struck ball.
    Path swoosh;
    // The first curve is the upper edge running right, the second comes back as the lower edge,
    // and Z closes the short left end, so the shape tapers to a point at x = 1175.
    swoosh.M(60, 258).Q(600, 186, 1175, 196).Q(640, 236, 100, 296).Z();
    svg.path(swoosh, fillStroke(svg.linear(0, 0, 1, 0, {{0, Rgb::hex(0x00d2ff)}, {1, Rgb::hex(0x2e6bff)}}),
                                kInk.str(), 5));

    TextStyle ts;
    ts.fill = svg.linear(0, 0, 0, 1,
                         {{0, Rgb::hex(0xfff7b0)}, {0.45, Rgb::hex(0xffd23f)}, {1, Rgb::hex(0xff8a1f)}});
    ts.outline_width = 1.1;
    ts.depth = 1.4;
    ts.slant_deg = 9;
    ts.tracking = 0.9;
    const std::vector<GlyphBox> boxes = drawText(svg, "KICKABOUT", 30, 6, 1140, 236, ts, "O");
    for (const GlyphBox& b : boxes) {
        if (b.c == 'O') {
            // The ball stands in for the O, sitting on the baseline.
            const double r = std::min(b.w, b.h) * 0.47;
            const double cx = b.x + b.w / 2;
            const double cy = b.y + b.h / 2;
            // The lower disc peeks out beneath the rim as a drop edge, so both must come before
            // the ball. A 100 by 120 box gives r = 47, a rim of radius 53 and a drop of about 6.6.
            svg.circle(cx, cy + r * 0.14, r + 6, fill(kInk));
            svg.circle(cx, cy, r + 6, fill(kInk));
            drawBall(svg, cx, cy, r, 18);
        }
    }
    return svg;
}

Svg scoreboard() {
    Svg svg(700, 140);
    svg.rect(12, 34, 676, 100, fill(Rgb{0, 0, 0}, 0.35), 32);
    const std::string bar = svg.linear(0, 0, 0, 1,
                                       {{0, Rgb::hex(0x2c3866)}, {0.5, Rgb::hex(0x18204a)}, {1, Rgb::hex(0x0c1130)}});
    svg.rect(8, 26, 684, 100, fillStroke(bar, kInk.str(), 4), 32);
    svg.rect(20, 31, 660, 30, fill(svg.linear(0, 0, 0, 1, {{0, kWhite, 0.2}, {1, kWhite, 0.0}})), 15);

    const std::string well = svg.linear(0, 0, 0, 1, {{0, Rgb::hex(0x04060e)}, {1, Rgb::hex(0x182042)}});
    // The wells mirror each other about x = 350: the first ends at 206 and the second starts at
    // 494, leaving 38 units on either side of the clock frame (244 to 456).
    for (double x : {36.0, 494.0}) {
        svg.rect(x, 40, 170, 72, fillStroke(well, kInk.str(), 3), 16);
        svg.rect(x + 4, 44, 162, 64, stroke(kWhite, 2, 0.22), 13);
    }
    // The clock box stands proud of the bar, rimmed in gold.
    svg.rect(246, 8, 208, 128, fill(Rgb{0, 0, 0}, 0.35), 22);
    svg.rect(244, 2, 212, 128, fillStroke(svg.linear(0, 0, 0, 1, {{0, Rgb::hex(0xffe27a)}, {1, Rgb::hex(0xd88a00)}}),
                                          kInk.str(), 4),
             22);
    svg.rect(256, 14, 188, 104, fillStroke(well, kInk.str(), 3), 14);
    svg.rect(260, 18, 180, 30, fill(svg.linear(0, 0, 0, 1, {{0, kWhite, 0.16}, {1, kWhite, 0.0}})), 10);
    return svg;
}

// The text must use only characters the font has, since drawText throws on others and nothing here
// catches it.
Svg resultBanner(const std::string& text, Rgb base, Rgb rim) {
    Svg svg(800, 200);
    const Rgb tail = base.darker(0.3);
    const Rgb fold = base.darker(0.55);
    // Ribbon tails behind the band, notched at the ends.
    for (int side : {-1, 1}) {
        // Coordinates are written for the left tail and mirrored for the right, so 14 becomes 786.
        auto X = [side](double x) { return side < 0 ? x : 800 - x; };
        svg.polygon({{X(14), 72}, {X(150), 72}, {X(150), 170}, {X(14), 170}, {X(56), 121}},
                    fillStroke(tail, kInk, 5));
        // The fold hangs from the band's lower edge at y = 150 down to the tail's at 170.
        svg.polygon({{X(110), 150}, {X(150), 170}, {X(150), 150}}, fillStroke(fold, kInk, 4));
    }
    svg.rect(96, 44, 608, 112, fill(Rgb{0, 0, 0}, 0.3), 10);
    svg.rect(100, 30, 600, 120, fillStroke(svg.linear(0, 0, 0, 1, {{0, base.lighter(0.35)}, {0.55, base}, {1, base.darker(0.2)}}),
                                          kInk.str(), 5),
             10);
    svg.rect(110, 40, 580, 100, stroke(rim, 4), 6);
    svg.rect(112, 36, 576, 40, fill(svg.linear(0, 0, 0, 1, {{0, kWhite, 0.4}, {1, kWhite, 0.0}})), 6);

    TextStyle ts;
    ts.fill = svg.linear(0, 0, 0, 1, {{0, kWhite}, {0.6, rim.lighter(0.5)}, {1, rim}});
    ts.outline_width = 1.1;
    ts.depth = 1.1;
    // The text is scaled to fit this box, so longer wording comes out smaller but stays centred on
    // x = 400.
    drawText(svg, text, 128, 42, 544, 98, ts);

    // The match is case-sensitive and accepts WIN anywhere in the text, even inside a longer word.
    if (text.find("WIN") != std::string::npos) {
        for (const auto& [x, y, r] : {std::tuple{400.0, 20.0, 20.0}, std::tuple{340.0, 26.0, 13.0},
                                       std::tuple{460.0, 26.0, 13.0}}) {
            svg.polygon(starPoints(x, y, r, r * 0.45, 5), fillStroke(Rgb::hex(0xffd23f), kInk, 3));
        }
    }
    return svg;
}

Svg appIcon(bool maskable) {
    constexpr double S = 512;
    Svg svg(S, S);
    // The menu's sky, to the very edge: a launcher cuts its own shape out of it.
    svg.rect(0, 0, S, S,
             fill(svg.radial(0.5, 0.42, 0.75,
                             {{0, Rgb::hex(0x3b2bd1)}, {0.55, Rgb::hex(kAppTheme)}, {1, Rgb::hex(kAppBackground)}})));
    const Pt c{S / 2, S / 2};
    Path rays;
    constexpr int kRays = 20;
    for (int i = 0; i < kRays; i += 2) {
        const double a0 = 2 * kPi * i / kRays;
        const double a1 = 2 * kPi * (i + 1) / kRays;
        rays.poly({c, {c.x + S * std::cos(a0), c.y + S * std::sin(a0)}, {c.x + S * std::cos(a1), c.y + S * std::sin(a1)}});
    }
    svg.path(rays, fill(Rgb::hex(0x7d6bff), 0.22));
    // A mask may keep as little as the circle of 80% of the side: the ball and
    // its glow stay well inside it there; a plain icon shows it larger.
    const double r = maskable ? S * 0.25 : S * 0.34;
    svg.circle(c.x, c.y, r * 1.45, fill(svg.radial(0.5, 0.5, 0.5,
                                                   {{0, Rgb::hex(0xffe066), 0.6},
                                                    {0.6, Rgb::hex(0xff7edb), 0.2},
                                                    {1, Rgb::hex(0xff7edb), 0.0}})));
    // A ground shadow, then the ball, outlined in the game's ink.
    svg.ellipse(c.x, c.y + r * 1.02, r * 0.8, r * 0.16, fill(Rgb{0, 0, 0}, 0.35));
    svg.circle(c.x, c.y, r + r * 0.06, fill(kInk));
    drawBall(svg, c.x, c.y, r, 18);
    return svg;
}

}  // namespace artgen
