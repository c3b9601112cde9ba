// Menu furniture: buttons, panel, round icon buttons, the on-screen match
// controls, spinner and slider.
#include <cmath>
#include <stdexcept>

#include "art.hpp"
#include "shapes.hpp"

namespace artgen {
namespace {

const Rgb kWhite{255, 255, 255};

// Lays a white sheen over a shape, fading downwards from top to bottom opacity. The coordinates
// are fractions of the shape's box, so it fits any size. Each call adds another gradient to the
// picture.
std::string gloss(Svg& svg, double top = 0.55, double bottom = 0.04) {
    return svg.linear(0, 0, 0, 1, {{0, kWhite, top}, {1, kWhite, bottom}});
}

// Shades from 38% towards white at the top, through the plain colour halfway, to 12% towards black
// at the bottom, which makes a flat shape look lit from above.
std::string bodyPaint(Svg& svg, Rgb base) {
    return svg.linear(0, 0, 0, 1,
                      {{0, base.lighter(0.38)}, {0.5, base}, {1, base.darker(0.12)}});
}

// White symbol strokes on a dark rim: the outline is the same path, wider.
void inkedStroke(Svg& svg, const Path& p, double w, double rim, double opacity = 1.0) {
    // Widening by twice the rim leaves one rim on each side: w = 8 and rim = 3.2 give a dark
    // stroke of 14.4 under a white one of 8.
    Style outer = stroke(kInk, w + 2 * rim);
    outer.opacity = opacity;
    svg.path(p, outer);
    Style inner = stroke(kWhite, w);
    inner.opacity = opacity;
    svg.path(p, inner);
}

// A stroke is centred on the edge, so it is drawn 2 * rim wide and the inner half is then covered
// by the second fill. Both passes need the same evenOdd setting, or a hole would be filled in by
// one of them.
void inkedFill(Svg& svg, const Path& p, double rim, double opacity = 1.0, bool evenOdd = false) {
    Style s = fillStroke(kWhite.str(), kInk.str(), 2 * rim);
    s.opacity = opacity;
    s.evenOdd = evenOdd;
    svg.path(p, s);
    // Refill so the outline only shows outside the shape.
    Style f = fill(kWhite);
    f.opacity = opacity;
    f.evenOdd = evenOdd;
    svg.path(p, f);
}

// With dir = -1 only x is mirrored, so the arrow points left at the same height. At s = 1.5 around
// 80 the tip lies at 80 + 28 * 1.5 = 122, or at 38 when mirrored.
Path arrow(double cx, double cy, double s, int dir) {
    // Pointing right when dir = 1.
    const std::vector<Pt> pts = {{-26, -9}, {0, -9}, {0, -24}, {28, 0}, {0, 24}, {0, 9}, {-26, 9}};
    std::vector<Pt> out;
    for (const Pt& p : pts) {
        out.push_back({cx + dir * p.x * s, cy + p.y * s});
    }
    Path path;
    path.poly(out);
    return path;
}

// Symbols are laid out in units around (cx, cy) and scaled by s, rim included, so proportions hold
// at any size. An unknown name throws.
void drawSymbol(Svg& svg, const std::string& symbol, double cx, double cy, double s, double opacity) {
    const double rim = 3.2 * s;
    if (symbol == "play") {
        Path p;
        // The triangle reaches 13 left but 23 right, which puts its centre of mass at -1, close to
        // cx; centring its box instead would make it look shifted to the left.
        p.poly({{cx - 13 * s, cy - 22 * s}, {cx + 23 * s, cy}, {cx - 13 * s, cy + 22 * s}});
        inkedFill(svg, p, rim, opacity);
    } else if (symbol == "pause") {
        Path p;
        // The bars leave a gap of 10, of which the two rims take 6.4, so 3.6 stays open between
        // the outlines at s = 1.
        p.roundRect(cx - 19 * s, cy - 22 * s, 14 * s, 44 * s, 4 * s).roundRect(cx + 5 * s, cy - 22 * s, 14 * s, 44 * s, 4 * s);
        inkedFill(svg, p, rim, opacity);
    } else if (symbol == "restart") {
        const double r = 20 * s;
        const double a0 = -40 * kPi / 180;
        const double a1 = 235 * kPi / 180;
        Path arc;
        // From -40 to 235 degrees is a turn of 275, more than half a circle, so the large-arc flag
        // must be set. The remaining gap of 85 degrees lies at the top.
        arc.M(cx + r * std::cos(a0), cy + r * std::sin(a0)).A(r, r, 0, true, true, cx + r * std::cos(a1), cy + r * std::sin(a1));
        inkedStroke(svg, arc, 8 * s, rim, opacity);
        // Arrow head at the start of the arc, pointing back along it.
        const Pt tip{cx + r * std::cos(a0), cy + r * std::sin(a0)};
        Path head;
        head.poly({{tip.x - 12 * s, tip.y - 10 * s}, {tip.x + 9 * s, tip.y - 12 * s}, {tip.x + 3 * s, tip.y + 8 * s}});
        // Drawn after the arc so that the head covers the arc's rounded end.
        inkedFill(svg, head, rim, opacity);
    } else if (symbol == "home") {
        Path p;
        // The doorway is a notch in the single outline, so the house needs no hole and no even-odd
        // fill.
        p.poly({{cx, cy - 26 * s}, {cx + 28 * s, cy - 2 * s}, {cx + 20 * s, cy - 2 * s}, {cx + 20 * s, cy + 24 * s},
                {cx + 7 * s, cy + 24 * s}, {cx + 7 * s, cy + 8 * s}, {cx - 7 * s, cy + 8 * s}, {cx - 7 * s, cy + 24 * s},
                {cx - 20 * s, cy + 24 * s}, {cx - 20 * s, cy - 2 * s}, {cx - 28 * s, cy - 2 * s}});
        inkedFill(svg, p, rim, opacity);
    } else if (symbol == "settings") {
        std::vector<Pt> gear;
        constexpr int kTeeth = 8;
        // Each tooth spans 45 degrees and adds four points: root at radius 19, two tip corners at
        // 27, root again. The tips sit about 10 degrees either side of the tooth's middle and the
        // roots about 21, leaving a narrow valley before the next tooth.
        for (int i = 0; i < kTeeth; ++i) {
            const double a = 2 * kPi * i / kTeeth;
            const double half = kPi / kTeeth;
            for (const auto& [da, rr] : {std::pair{-half * 0.95, 19.0}, std::pair{-half * 0.45, 27.0},
                                         std::pair{half * 0.45, 27.0}, std::pair{half * 0.95, 19.0}}) {
                gear.push_back({cx + rr * s * std::cos(a + da), cy + rr * s * std::sin(a + da)});
            }
        }
        Path p;
        // The gear and the circle run in the same direction, so the nonzero rule would fill the
        // hub; even-odd keeps it open.
        p.poly(gear).circle(cx, cy, 8 * s);
        inkedFill(svg, p, rim, opacity, true);
    } else if (symbol == "arrow_left" || symbol == "arrow_right") {
        inkedFill(svg, arrow(cx, cy, s, symbol == "arrow_right" ? 1 : -1), rim, opacity);
    } else if (symbol == "close") {
        Path p;
        // Both bars share one path, so all the dark is laid down before any white. Drawn one at a
        // time, the second bar's rim would cut across the first.
        p.M(cx - 17 * s, cy - 17 * s).L(cx + 17 * s, cy + 17 * s).M(cx + 17 * s, cy - 17 * s).L(cx - 17 * s, cy + 17 * s);
        inkedStroke(svg, p, 12 * s, rim, opacity);
    } else if (symbol == "sound") {
        Path spk;
        spk.poly({{cx - 26 * s, cy - 10 * s}, {cx - 14 * s, cy - 10 * s}, {cx + 0 * s, cy - 23 * s},
                  {cx + 0 * s, cy + 23 * s}, {cx - 14 * s, cy + 10 * s}, {cx - 26 * s, cy + 10 * s}});
        inkedFill(svg, spk, rim, opacity);
        Path waves;
        for (double r : {11.0, 22.0}) {
            const double a = 48 * kPi / 180;
            waves.M(cx + 4 * s + r * s * std::cos(-a), cy + r * s * std::sin(-a))
                .A(r * s, r * s, 0, false, true, cx + 4 * s + r * s * std::cos(a), cy + r * s * std::sin(a));
        }
        // The thinner rim keeps the waves apart: at s = 1 each is 5.5 + 2 * 2.56 = 10.62 wide in
        // all, just under their spacing of 11. The full rim would make them touch.
        inkedStroke(svg, waves, 5.5 * s, rim * 0.8, opacity);
    } else {
        throw std::runtime_error("no symbol named " + symbol);
    }
}

Rgb iconColour(const std::string& symbol) {
    if (symbol == "play") return Rgb::hex(0x2fb344);
    if (symbol == "pause") return Rgb::hex(0xff9f1c);
    if (symbol == "close") return Rgb::hex(0xe03a3a);
    if (symbol == "settings") return Rgb::hex(0x5b6b8c);
    if (symbol == "sound") return Rgb::hex(0x14b3b0);
    if (symbol == "home") return Rgb::hex(0x7a4ee0);
    // Restart and both arrows end up here. Unknown names do too, and are only rejected later, by
    // drawSymbol.
    return Rgb::hex(0x2a7de1);
}

}  // namespace

// Layers are painted back to front: shadow, dark slab, face, inner highlight, gloss. The slab ends
// at y = 114 and the face at 104, so 10 units show below the face as the button's thickness.
Svg button(Rgb base) {
    Svg svg(400, 120);
    svg.rect(8, 16, 384, 102, fill(Rgb{0, 0, 0}, 0.35), 46);
    svg.rect(4, 12, 392, 102, fillStroke(base.darker(0.45), kInk, 4), 46);
    // bodyPaint returns a paint string, so the ink colour is turned into text as well to match
    // that overload of fillStroke.
    svg.rect(4, 4, 392, 100, fillStroke(bodyPaint(svg, base), kInk.str(), 4), 46);
    svg.rect(12, 11, 376, 86, stroke(kWhite, 2.5, 0.28), 40);
    svg.rect(22, 12, 356, 42, fill(gloss(svg)), 21);
    return svg;
}

Svg panel() {
    Svg svg(800, 600);
    svg.rect(10, 18, 780, 576, fill(Rgb{0, 0, 0}, 0.35), 44);
    // The stops carry their own opacity, so the panel stays slightly see-through while its border,
    // drawn as a separate rectangle, has an opacity of its own.
    const std::string body = svg.linear(0, 0, 0, 1,
                                        {{0, Rgb::hex(0x2a3560), 0.92},
                                         {0.15, Rgb::hex(0x1a2246), 0.88},
                                         {1, Rgb::hex(0x0d1228), 0.9}});
    svg.rect(6, 6, 788, 584, fill(body), 40);
    svg.rect(6, 6, 788, 584, stroke(Rgb::hex(0xd6e2ff), 5, 0.85), 40);
    svg.rect(18, 18, 764, 560, stroke(kWhite, 2, 0.18), 30);
    // The sheen fades to nothing, so it leaves no visible lower edge on the panel.
    svg.rect(24, 14, 752, 70, fill(gloss(svg, 0.16, 0.0)), 30);
    return svg;
}

Svg iconButton(const std::string& symbol) {
    Svg svg(128, 128);
    const Rgb base = iconColour(symbol);
    svg.circle(64, 69, 58, fill(Rgb{0, 0, 0}, 0.35));
    // The slab sits 6 lower than the face and shows as a lip. With half its outline it ends at 68
    // + 58 + 2 = 128, exactly the picture's edge, so moving or enlarging it would cut it off.
    svg.circle(64, 68, 58, fillStroke(base.darker(0.45), kInk, 4));
    svg.circle(64, 62, 58, fillStroke(bodyPaint(svg, base), kInk.str(), 4));
    svg.circle(64, 62, 51, stroke(kWhite, 2.5, 0.3));
    svg.ellipse(64, 36, 40, 22, fill(gloss(svg)));
    drawSymbol(svg, symbol, 64, 63, 1.0, 1.0);
    return svg;
}

Svg touchControl(const std::string& symbol) {
    Svg svg(160, 160);
    const double c = 80;
    // The disc is only faintly white, 28% near the upper middle and 10% at the rim, so what lies
    // behind the control stays visible.
    svg.circle(c, c, 74, fill(svg.radial(0.5, 0.4, 0.6, {{0, kWhite, 0.28}, {1, kWhite, 0.1}})));
    svg.circle(c, c, 74, stroke(kWhite, 5, 0.6));
    svg.circle(c, c, 69, stroke(kInk, 2, 0.3));
    const double a = 0.9;
    if (symbol == "run_left" || symbol == "run_right") {
        inkedFill(svg, arrow(c, c, 1.5, symbol == "run_right" ? 1 : -1), 4, a);
    } else if (symbol == "jump") {
        Path chevrons;
        // Both chevrons go into one path because their dark strokes overlap: the arms are about
        // 19.8 apart and the dark is 24 wide. The white strokes of 16 then leave about 3.8 of ink
        // between them.
        chevrons.M(c - 30, c + 4).L(c, c - 26).L(c + 30, c + 4).M(c - 30, c + 32).L(c, c + 2).L(c + 30, c + 32);
        Style outer = stroke(kInk, 24, 1.0);
        outer.opacity = a;
        Style inner = stroke(kWhite, 16);
        inner.opacity = a;
        svg.path(chevrons, outer);
        svg.path(chevrons, inner);
    } else if (symbol == "shoot") {
        Path lines;
        for (int k = -1; k <= 1; ++k) {
            // The middle line starts at 32 and the outer two at 40, so it is the longest; all
            // three end at 60, on the ball's left.
            lines.M(c - 48 + std::abs(k) * 8, c + k * 16).L(c - 20, c + k * 16);
        }
        Style outer = stroke(kInk, 13);
        outer.opacity = a;
        Style inner = stroke(kWhite, 7);
        inner.opacity = a;
        svg.path(lines, outer);
        svg.path(lines, inner);
        // The ball comes last so that it lies on top of any line it meets.
        drawBall(svg, c + 14, c, 32, 15);
    } else if (symbol == "push") {
        // An open hand, palm out, with a burst of force in front of it.
        Path fingers;
        const double fx[4] = {c - 21, c - 7, c + 7, c + 21};
        const double ftop[4] = {c - 26, c - 36, c - 34, c - 24};
        for (int k = 0; k < 4; ++k) {
            fingers.M(fx[k], c + 2).L(fx[k], ftop[k]);
        }
        fingers.M(c - 26, c + 22).L(c - 42, c + 2);  // thumb
        // 12 for the white finger plus 3.5 of rim on each side, which matches the half of the
        // palm's 7-wide outline that lies outside its edge.
        Style outer = stroke(kInk, 12 + 7);
        outer.opacity = a;
        svg.path(fingers, outer);
        Path palm;
        palm.roundRect(c - 29, c - 4, 58, 44, 16);
        Style palmStyle = fillStroke(kWhite, kInk, 7);
        palmStyle.opacity = a;
        svg.path(palm, palmStyle);
        Style inner = stroke(kWhite, 12);
        inner.opacity = a;
        // White fingers are drawn after the palm so that they cover its top outline where they
        // join, and the hand reads as one piece.
        svg.path(fingers, inner);
        Style palmFill = fill(kWhite);
        palmFill.opacity = a;
        // Inset by 3.5 at the sides and bottom, half the palm's outline, so the refill leaves that
        // rim visible. It also whitens the dark finger ends that show faintly through the 0.9
        // palm.
        svg.path(Path().roundRect(c - 25.5, c, 51, 36.5, 13), palmFill);
        // Force lines in front of the palm.
        Path force;
        force.M(c + 38, c - 16).L(c + 50, c - 22).M(c + 40, c + 4).L(c + 54, c + 4).M(c + 38, c + 24).L(c + 50, c + 30);
        Style fo = stroke(kInk, 11);
        fo.opacity = a;
        svg.path(force, fo);
        Style fi = stroke(kWhite, 5);
        fi.opacity = a;
        svg.path(force, fi);
    } else {
        throw std::runtime_error("no match control named " + symbol);
    }
    return svg;
}

Svg spinner(bool clockwise) {
    Svg svg(128, 128);
    constexpr int kDots = 12;
    for (int i = 0; i < kDots; ++i) {
        // Growing and brightening in the direction it turns, so the head of
        // the ring is obvious and the rotation reads at a glance.
        const double t = static_cast<double>(i) / (kDots - 1);
        // Dots are 30 degrees apart starting at the top, so the brightest, at 330 degrees, ends up
        // right beside the faintest. At radius 46 neighbours are about 23.8 apart, enough to keep
        // even the two largest, outlines included, from touching.
        const double a = (-90 + (clockwise ? 30.0 : -30.0) * i) * kPi / 180;
        const double r = 3.5 + 7 * t;
        const double x = 64 + 46 * std::cos(a);
        const double y = 64 + 46 * std::sin(a);
        Style s = fillStroke(kWhite, kInk, 2.5);
        s.opacity = 0.2 + 0.8 * t;
        svg.circle(x, y, r, s);
    }
    return svg;
}

Svg sliderTrack() {
    Svg svg(600, 40);
    svg.rect(4, 9, 592, 26, fill(Rgb{0, 0, 0}, 0.3), 13);
    // Dark above and lighter below, the reverse of bodyPaint, so the bar looks sunken; the shadow
    // strip and the pale lower line strengthen this.
    const std::string groove = svg.linear(0, 0, 0, 1,
                                          {{0, Rgb::hex(0x070a14)}, {1, Rgb::hex(0x2a3352)}});
    svg.rect(4, 6, 592, 26, fillStroke(groove, kInk.str(), 3), 13);
    svg.rect(12, 10, 576, 5, fill(Rgb{0, 0, 0}, 0.35), 2.5);
    svg.rect(12, 26, 576, 2.5, fill(kWhite, 0.22), 1.25);
    return svg;
}

// The part of the groove left of the knob: the track's shape, lit up. The
// drawer cuts it at the knob rather than squeezing it, so it matches the
// track's size exactly.
Svg sliderFill() {
    Svg svg(600, 40);
    const std::string glow = svg.linear(0, 0, 0, 1,
                                        {{0, Rgb::hex(0x7cd4ff)}, {0.55, Rgb::hex(0x2a8ff0)}, {1, Rgb::hex(0x1c5fc0)}});
    // Position, size, outline and corner radius repeat the groove in sliderTrack, so a change to
    // one has to be made in both.
    svg.rect(4, 6, 592, 26, fillStroke(glow, kInk.str(), 3), 13);
    svg.rect(14, 10, 572, 6, fill(kWhite, 0.45), 3);
    return svg;
}

Svg sliderKnob() {
    Svg svg(64, 64);
    // The shadow is 4 lower than the knob and ends at 62, inside the picture's 64.
    svg.circle(32, 35, 27, fill(Rgb{0, 0, 0}, 0.35));
    const std::string body = svg.linear(0, 0, 0, 1, {{0, kWhite}, {1, Rgb::hex(0xb9c4da)}});
    svg.circle(32, 31, 27, fillStroke(body, kInk.str(), 3.5));
    // The centre lies up and to the left of the middle, so the core's bright spot suggests light
    // from that side.
    const std::string core = svg.radial(0.4, 0.35, 0.7, {{0, Rgb::hex(0x7cc4ff)}, {1, Rgb::hex(0x1f63c9)}});
    svg.circle(32, 31, 11, fillStroke(core, kInk.str(), 2.5));
    // Painted last, because it reaches down to y = 26 and so also covers the top of the core,
    // which starts near 19.
    svg.ellipse(32, 18, 16, 8, fill(gloss(svg, 0.8, 0.1)));
    return svg;
}

}  // namespace artgen
