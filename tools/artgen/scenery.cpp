// Full-screen match and menu backgrounds, and the celebration effects.
#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>

#include "art.hpp"
#include "font.hpp"
#include "shapes.hpp"

namespace artgen {
namespace {

// Builds vector pictures in code: a match backdrop for three skies, a menu backdrop, a sheet of
// confetti, a goal banner and a soft ground shadow. Each public function creates its own Svg, adds
// shapes from back to front and returns it, so the order of calls is the order of layers. For a
// match, lookFor picks one SkyLook, and the helpers for clouds, masts, stand and beams are
// coloured from it. One Rng runs through the sky and then the stand, so a draw added early shifts
// the random shapes after it. Batch gathers small shapes by colour, and they join the picture only
// at flush.
constexpr double W = 1920;
constexpr double H = 1080;

// Palette and lighting for one sky. lookFor fills it by position, so a field moved here must move
// in all three lists there; the six colours in a row share a type, so a swap would still compile.
struct SkyLook {
    std::vector<Stop> sky;
    Rgb stadium, stadiumLight, roof, tower, cloud, cloudShade;
    // Chooses glowing lamps over glass ones, and adds the stand's flashes and canopy lights. The
    // lamp colour matters even when this is false, as it tints the rim of the unlit glass.
    bool lit;
    Rgb lamp;
    double beam;  // opacity of the light cones
};

SkyLook lookFor(Sky sky) {
    switch (sky) {
        case Sky::Day:
            return {{{0, Rgb::hex(0x2f7fe0)}, {0.55, Rgb::hex(0x7cc0f5)}, {1, Rgb::hex(0xd6f0ff)}},
                    Rgb::hex(0x51627e), Rgb::hex(0x71839f), Rgb::hex(0x8c9bb3), Rgb::hex(0x5f6b80),
                    Rgb::hex(0xffffff), Rgb::hex(0xc9dcef), false, Rgb::hex(0xdfe6ee), 0};
        case Sky::Night:
            return {{{0, Rgb::hex(0x03071a)}, {0.6, Rgb::hex(0x0e1a3f)}, {1, Rgb::hex(0x23396e)}},
                    Rgb::hex(0x0b1022), Rgb::hex(0x141b33), Rgb::hex(0x222b45), Rgb::hex(0x1a2036),
                    Rgb::hex(0x2a3558), Rgb::hex(0x1c2444), true, Rgb::hex(0xfffbe8), 0.2};
        case Sky::Sunset:
            return {{{0, Rgb::hex(0x2a1650)}, {0.35, Rgb::hex(0x8a3a78)}, {0.62, Rgb::hex(0xf06a4a)},
                     {0.82, Rgb::hex(0xffa94d)}, {1, Rgb::hex(0xffe08a)}},
                    Rgb::hex(0x2c1c3c), Rgb::hex(0x442a52), Rgb::hex(0x5a3a62), Rgb::hex(0x2f2140),
                    Rgb::hex(0xffb59a), Rgb::hex(0xc2668a), true, Rgb::hex(0xfff0cc), 0.1};
    }
    // Every case above returns, so control gets here only with a value outside the three handled
    // enumerators.
    throw std::runtime_error("unknown sky");
}

void cloud(Svg& svg, double x, double y, double s, Rgb top, Rgb shade) {
    // Builds the same outline at a given drop, so both layers match exactly. The point (x, y) is
    // the centre of one puff, not of the cloud, which spans x - 82s to x + 170s: at x = 260 and s
    // = 1.2 that is about 162 to 464.
    auto shape = [&](double dy) {
        Path p;
        p.circle(x, y + dy, 48 * s)
            .circle(x + 55 * s, y - 18 * s + dy, 62 * s)
            .circle(x + 120 * s, y + dy, 50 * s)
            .circle(x - 48 * s, y + 14 * s + dy, 34 * s)
            .roundRect(x - 80 * s, y + dy, 250 * s, 48 * s, 24 * s);
        return p;
    };
    // The shaded copy goes down first and 10s lower, so only its underside shows once the bright
    // copy covers the rest.
    svg.path(shape(10 * s), fill(shade));
    const std::string paint = svg.linear(0, 0, 0, 1, {{0, top}, {1, top.mix(shade, 0.5)}});
    svg.path(shape(0), fill(paint));
}

// Lattice mast with a bank of lamps, leaning its head towards the pitch.
void floodlight(Svg& svg, double x, double base, double top, double s, const SkyLook& look,
                int facing) {
    const Style rail = stroke(look.tower, 6 * s);
    const double wb = 26 * s;
    const double wt = 9 * s;
    Path mast;
    mast.M(x - wb, base).L(x - wt, top).M(x + wb, base).L(x + wt, top);
    const int rungs = 14;
    // Climbs the mast in bays, crossing two diagonals in each while the half-width narrows from wb
    // to wt. With s = 1, base 640 and top 190, the first bay goes from y 640 to about 608 and from
    // half-width 26 to about 24.8. Each bay ends where the next begins, so the lattice has no
    // gaps.
    for (int i = 0; i < rungs; ++i) {
        const double t0 = static_cast<double>(i) / rungs;
        const double t1 = static_cast<double>(i + 1) / rungs;
        const double y0 = base + (top - base) * t0;
        const double y1 = base + (top - base) * t1;
        const double w0 = wb + (wt - wb) * t0;
        const double w1 = wb + (wt - wb) * t1;
        mast.M(x - w0, y0).L(x + w1, y1).M(x + w0, y0).L(x - w1, y1);
    }
    svg.path(mast, rail);

    const double hw = 90 * s;
    const double hh = 60 * s;
    // Moves the origin to the lamp head and tilts it 8 degrees, clockwise for facing 1 and the
    // other way for -1. Shapes up to the matching close() use these local coordinates; without
    // that close, finish() would throw.
    svg.open("translate(" + num(x) + " " + num(top - hh * 0.4) + ") rotate(" + num(facing * 8) + ")");
    svg.rect(-hw, -hh, 2 * hw, 2 * hh * 0.95, fillStroke(look.tower.darker(0.2), look.tower.lighter(0.15), 4 * s), 10 * s);
    Path lamps;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            // Spreads five lamps evenly over the panel, at -72s, -36s, 0, 36s and 72s, in rows at
            // -40s, -6s and 28s. The 13s radius keeps neighbours apart, as the closest centres are
            // 34s from each other.
            lamps.circle(-hw + (c + 0.5) * (2 * hw / 5), -hh + 14 * s + r * 34 * s + 6 * s, 13 * s);
        }
    }
    if (look.lit) {
        svg.path(lamps, fill(look.lamp));
        // The halo reaches far beyond the panel and its last stop is fully transparent, so the
        // circle leaves no visible rim against the sky.
        const std::string glow = svg.radial(0.5, 0.5, 0.5, 0.5, 0.5,
                                            {{0, look.lamp, 0.9},
                                             {0.25, look.lamp, 0.45},
                                             {1, look.lamp, 0.0}});
        svg.circle(0, -hh * 0.2, 260 * s, fill(glow));
    } else {
        // All fifteen lamps are one path, so this box-relative gradient spans the whole bank,
        // brightest a little up and left of its middle, and doesn't restart in every lamp.
        const std::string glass = svg.radial(0.4, 0.35, 0.7, {{0, Rgb::hex(0xffffff)}, {1, look.lamp}});
        svg.path(lamps, fillStroke(glass, look.tower.str(), 2 * s));
    }
    svg.close();
}

void beam(Svg& svg, Pt from, Pt toA, Pt toB, const SkyLook& look) {
    // Leaves before a gradient is defined, so the day picture, whose beam is 0, carries no unused
    // paint.
    if (look.beam <= 0) {
        return;
    }
    const Pt mid = lerp(toA, toB, 0.5);
    // User units tie the fade to the cone's own axis, from the lamp to the middle of the far edge.
    // Box units would measure these coordinates against the triangle's bounding box instead.
    const std::string paint = svg.linear(from.x, from.y, mid.x, mid.y,
                                         {{0, look.lamp, look.beam}, {1, look.lamp, 0.0}},
                                         Units::User);
    svg.polygon({from, toA, toB}, fill(paint));
}

void stadium(Svg& svg, const SkyLook& look, Rng& rng) {
    // The far stand as a bowl: sides nearer (higher) than the middle.
    auto roofY = [](double x) {
        // u runs from -1 at the left border through 0 to 1 at the right. The roof is therefore at
        // y = 560 in the middle and 450 at both borders, smaller y being higher up.
        const double u = (x - W / 2) / (W / 2);
        return 560 - 110 * u * u;
    };
    // Thirty-three points, 60 units apart, shared by the wall, tiers, fascia, canopy and trusses
    // below, so a change to the curve moves them together.
    std::vector<Pt> roof;
    for (int i = 0; i <= 32; ++i) {
        const double x = W * i / 32.0;
        roof.push_back({x, roofY(x)});
    }
    std::vector<Pt> body = roof;
    // The roof ends at the right border, so the lower right corner has to come before the lower
    // left; the other order would make the outline cross itself.
    body.push_back({W, H});
    body.push_back({0, H});
    const std::string paint = svg.linear(0, 0, 0, 1, {{0, look.stadiumLight}, {1, look.stadium}});
    svg.polygon(body, fill(paint));

    // Tiers of seats, hinted by bands following the bowl.
    for (int tier = 1; tier <= 9; ++tier) {
        std::vector<Pt> line;
        for (const Pt& p : roof) {
            // The first tier lies 82 below the roof and the ninth 418. The last term adds up to 5
            // more at the borders, so the bands sag slightly away from the roof line there.
            line.push_back({p.x, p.y + 40 + tier * 42 + 10 * std::abs(p.x - W / 2) / W});
        }
        svg.polyline(line, stroke(look.stadium.lighter(0.08), 5, 0.8));
    }
    // The far crowd, as muted specks of colour.
    {
        const Rgb crowd[] = {Rgb::hex(0xd84a4a), Rgb::hex(0xf2c94c), Rgb::hex(0x4a78d8), Rgb::hex(0xf5f5f5),
                             Rgb::hex(0x3fae6a), Rgb::hex(0xe0a070)};
        Batch specks;
        for (int i = 0; i < 1800; ++i) {
            // x is drawn first because the upper limit for y depends on the roof at that x; this
            // keeps specks at least 44 below the roof line.
            const double x = rng.range(0, W);
            const double y = rng.range(roofY(x) + 44, H);
            // The batch key is the mixed colour, so 1800 specks end up in at most six paths.
            // Mixing over half way to the stand's colour keeps the crowd in the background.
            specks.at(crowd[rng.pick(6)].mix(look.stadium, 0.55).str()).circle(x, y, rng.range(2.2, 3.6));
        }
        specks.flush(svg, 0.8);
    }
    // A balcony fascia in alternating club colours splits the tiers.
    {
        const Rgb bands[] = {Rgb::hex(0xd7263d), Rgb::hex(0xf5f7fa), Rgb::hex(0x1d3f9c), Rgb::hex(0xffc20e)};
        Batch fascia;
        // Each pair of neighbouring roof points gives one slanted panel, 22 high and 210 below the
        // roof. The 32 panels cycle through four colours, eight of each. Testing i + 1 keeps b
        // inside the vector.
        for (std::size_t i = 0; i + 1 < roof.size(); ++i) {
            const Pt a = roof[i];
            const Pt b = roof[i + 1];
            const double off = 210;
            fascia.at(bands[i % 4].mix(look.stadium, 0.45).str())
                .poly({{a.x, a.y + off}, {b.x, b.y + off}, {b.x, b.y + off + 22}, {a.x, a.y + off + 22}});
        }
        fascia.flush(svg);
    }
    // These draws come after the specks, so altering them leaves the crowd's places alone.
    if (look.lit) {
        // Crowd camera flashes and exit lights.
        Path dots;
        for (int i = 0; i < 220; ++i) {
            const double x = rng.range(0, W);
            const double y = rng.range(roofY(x) + 60, H);
            dots.circle(x, y, rng.range(1.2, 2.6));
        }
        svg.path(dots, fill(look.lamp, 0.55));
    }

    // Roof canopy with its fascia and trusses.
    std::vector<Pt> canopy = roof;
    // Walks the roof backwards, 34 lower, so the points form a closed strip; going forwards again
    // would twist it.
    for (auto it = roof.rbegin(); it != roof.rend(); ++it) {
        canopy.push_back({it->x, it->y + 34});
    }
    svg.polygon(canopy, fill(look.roof));
    Path truss;
    // Each point gets a post 26 high, then a diagonal from its tip down to the next point. The
    // last has no neighbour and gets only the post.
    for (std::size_t i = 0; i < roof.size(); ++i) {
        truss.M(roof[i].x, roof[i].y).L(roof[i].x, roof[i].y - 26);
        if (i + 1 < roof.size()) {
            truss.L(roof[i + 1].x, roof[i + 1].y);
        }
    }
    svg.path(truss, stroke(look.roof, 4));
    std::vector<Pt> edge;
    for (const Pt& p : roof) {
        edge.push_back({p.x, p.y + 34});
    }
    svg.polyline(edge, stroke(look.roof.lighter(0.25), 4));
    if (look.lit) {
        Path under;
        for (std::size_t i = 0; i < roof.size(); ++i) {
            under.roundRect(roof[i].x - 10, roof[i].y + 34, 20, 5, 2);
        }
        svg.path(under, fill(look.lamp, 0.9));
    }
}

}  // namespace

// Paints sky, sun or stars, masts, stand, beams and vignette in that order. The stand must follow
// the masts to hide their feet, and the beams must follow the stand to fall across it.
Svg matchBackground(Sky sky) {
    const SkyLook look = lookFor(sky);
    Svg svg(W, H);
    // The gradient ends at 62% of the height, y = 669.6, and the last colour fills the rest. The
    // roof is never lower than 560, so stops beyond about 0.84 stay behind the stand.
    svg.rect(0, 0, W, H, fill(svg.linear(0, 0, 0, 0.62, look.sky)));
    // A fixed seed for each sky. The same generator goes on into stadium(), so changing how many
    // numbers the night or sunset sky draws also rearranges the crowd.
    Rng rng(sky == Sky::Day ? 11 : sky == Sky::Night ? 22 : 33);

    if (sky == Sky::Day) {
        const std::string glow = svg.radial(0.5, 0.5, 0.5, 0.5, 0.5,
                                            {{0, Rgb::hex(0xfffbe0), 0.9},
                                             {0.3, Rgb::hex(0xfff3b0), 0.35},
                                             {1, Rgb::hex(0xfff3b0), 0.0}});
        svg.circle(1520, 190, 320, fill(glow));
        svg.circle(1520, 190, 72, fill(Rgb::hex(0xfffbe6)));
        cloud(svg, 260, 200, 1.2, look.cloud, look.cloudShade);
        cloud(svg, 900, 130, 0.8, look.cloud, look.cloudShade);
        cloud(svg, 1240, 320, 1.0, look.cloud, look.cloudShade);
        cloud(svg, 1760, 420, 0.7, look.cloud, look.cloudShade);
        cloud(svg, 600, 400, 0.6, look.cloud, look.cloudShade);
    } else if (sky == Sky::Night) {
        Path small;
        Path big;
        for (int i = 0; i < 240; ++i) {
            const double x = rng.range(0, W);
            // The power pulls values towards 0 and so crowds stars near the top: a draw of 0.5
            // gives y of about 265, not 350. Radii above 2.0, about a quarter of them, go to the
            // brighter path.
            const double y = 700 * std::pow(rng.uniform(), 1.4);
            const double r = rng.range(0.8, 2.4);
            (r > 2.0 ? big : small).circle(x, y, r);
        }
        svg.path(small, fill(Rgb::hex(0xdfe8ff), 0.7));
        svg.path(big, fill(Rgb::hex(0xffffff)));
        for (int i = 0; i < 10; ++i) {
            const double x = rng.range(60, W - 60);
            const double y = rng.range(40, 420);
            svg.polygon(starPoints(x, y, 9, 2, 4), fill(Rgb::hex(0xffffff), 0.9));
        }
        // Crescent moon
        const std::string moonGlow = svg.radial(0.5, 0.5, 0.5, 0.5, 0.5,
                                                {{0, Rgb::hex(0xe8eeff), 0.35}, {1, Rgb::hex(0xe8eeff), 0.0}});
        svg.circle(1560, 170, 200, fill(moonGlow));
        Path moon;
        // Both arcs bulge left. The outer is half a circle of radius 70 and the inner, drawn back
        // up, half an ellipse only 56 wide, which leaves a crescent 14 thick at its middle.
        // Flipping one sweep flag would give a nearly full disc.
        moon.M(1560, 100).A(70, 70, 0, true, false, 1560, 240).A(56, 70, 0, true, true, 1560, 100).Z();
        svg.path(moon, fill(Rgb::hex(0xf3f0dc)));
        cloud(svg, 400, 260, 0.9, look.cloud, look.cloudShade);
        cloud(svg, 1200, 380, 0.7, look.cloud, look.cloudShade);
    } else {
        const std::string glow = svg.radial(0.5, 0.5, 0.5, 0.5, 0.5,
                                            {{0, Rgb::hex(0xfff2b0), 0.95},
                                             {0.3, Rgb::hex(0xffb45a), 0.45},
                                             {1, Rgb::hex(0xff7a4a), 0.0}});
        // The disc reaches down to y = 600 while the roof at this x is near 549, so the stand
        // later covers its lower edge and the sun appears to be setting.
        svg.circle(1260, 470, 520, fill(glow));
        svg.circle(1260, 470, 130, fill(svg.linear(0, 0, 0, 1, {{0, Rgb::hex(0xfff6c8)}, {1, Rgb::hex(0xffc870)}})));
        // Long streaks of cloud lit from below.
        for (int i = 0; i < 9; ++i) {
            // Streak tops stay at least 32 apart even with opposite shifts, and heights stay
            // within 30, so streaks don't overlap. The x and width ranges keep part of each one in
            // the picture.
            const double y = 120 + i * 52 + rng.range(-10, 10);
            const double x = rng.range(-200, W - 200);
            const double w = rng.range(380, 760);
            const std::string paint = svg.linear(0, 0, 0, 1,
                                                 {{0, look.cloudShade, 0.85}, {1, look.cloud, 0.9}});
            svg.rect(x, y, w, rng.range(16, 30), fill(paint), 14);
        }
    }

    // Feet are set below the roof line so that the stand hides them: the outer masts end at 640
    // where the roof is near 498, the inner ones at 560 where it is near 552. Smaller scale makes
    // the inner pair look farther away.
    floodlight(svg, 240, 640, 190, 1.0, look, 1);
    floodlight(svg, 1680, 640, 190, 1.0, look, -1);
    floodlight(svg, 700, 560, 330, 0.6, look, 1);
    floodlight(svg, 1220, 560, 330, 0.6, look, -1);
    stadium(svg, look, rng);
    // The two cones mirror each other about x = 960 and cross over the pitch side. They start by
    // the outer lamp heads, centred at y = 166.
    beam(svg, {240, 170}, {560, H}, {1260, H}, look);
    beam(svg, {1680, 170}, {660, H}, {1360, H}, look);

    // Gentle vignette so sprites in front read clearly.
    const std::string vignette = svg.radial(0.5, 0.45, 0.75,
                                            {{0, Rgb{0, 0, 0}, 0.0},
                                             {0.7, Rgb{0, 0, 0}, 0.0},
                                             {1, Rgb{0, 0, 0}, 0.35}});
    svg.rect(0, 0, W, H, fill(vignette));
    return svg;
}

// Layers a sunburst, a pitch, sparkles and balls. The rays run across the whole picture and the
// opaque pitch then covers their lower part, so the pitch has to come later.
Svg menuBackground() {
    Svg svg(W, H);
    svg.rect(0, 0, W, H,
             fill(svg.radial(0.5, 0.4, 0.75,
                             {{0, Rgb::hex(0x3b2bd1)}, {0.55, Rgb::hex(0x24149a)}, {1, Rgb::hex(0x0c0840)}})));
    // Sunburst
    const Pt c{W / 2, 430};
    Path rays;
    constexpr int kRays = 28;
    // Turned half a ray, so that no ray's edge runs along the horizontal: the
    // lit ray right of the centre and the one left of it would meet there as
    // one hard line across the whole picture.
    for (int i = 0; i < kRays; i += 2) {
        // Stepping by two lights 14 of the 28 wedges, each about 12.9 degrees wide. kRays must
        // stay even, or the last lit wedge would touch the first. The 2400 radius is well beyond
        // the farthest corner, about 1160 away, so no ray ends in view.
        const double a0 = 2 * kPi * (i + 0.5) / kRays;
        const double a1 = 2 * kPi * (i + 1.5) / kRays;
        rays.poly({c, {c.x + 2400 * std::cos(a0), c.y + 2400 * std::sin(a0)},
                   {c.x + 2400 * std::cos(a1), c.y + 2400 * std::sin(a1)}});
    }
    svg.path(rays, fill(Rgb::hex(0x7d6bff), 0.22));
    svg.circle(c.x, c.y, 520, fill(svg.radial(0.5, 0.5, 0.5, 0.5, 0.5,
                                              {{0, Rgb::hex(0xffe066), 0.55},
                                               {0.5, Rgb::hex(0xff7edb), 0.18},
                                               {1, Rgb::hex(0xff7edb), 0.0}})));

    // A pitch rushing towards the viewer along the bottom.
    const double horizon = 760;
    svg.polygon({{-400, H}, {W + 400, H}, {W * 0.78, horizon}, {W * 0.22, horizon}},
                fill(svg.linear(0, 0, 0, 1, {{0, Rgb::hex(0x2f8f3a)}, {1, Rgb::hex(0x54c14a)}})));
    Path bands;
    for (int k = 0; k < 10; k += 2) {
        // Maps u, from 0 to 1 across the pitch, to a point at height y by interpolating both
        // slanted sides. For u = 0.1 that gives x of about 530 at the horizon and -128 at the
        // bottom, which makes the bands fan out in perspective.
        auto at = [&](double u, double y) {
            const double t = (y - horizon) / (H - horizon);
            const double left = W * 0.22 + (-400 - W * 0.22) * t;
            const double right = W * 0.78 + (W + 400 - W * 0.78) * t;
            return Pt{left + (right - left) * u, y};
        };
        bands.poly({at(k / 10.0, horizon), at((k + 1) / 10.0, horizon), at((k + 1) / 10.0, H), at(k / 10.0, H)});
    }
    svg.path(bands, fill(Rgb{255, 255, 255}, 0.07));
    // The outline is open at the bottom, so no white line runs along the
    // picture's lower border.
    Path outline;
    outline.M(-400, H).L(W * 0.22, horizon).L(W * 0.78, horizon).L(W + 400, H);
    svg.path(outline, stroke(Rgb{255, 255, 255}, 8, 0.85));
    svg.line(W / 2, horizon, W / 2, H, stroke(Rgb{255, 255, 255}, 7, 0.85));
    svg.ellipse(W / 2, 900, 330, 95, stroke(Rgb{255, 255, 255}, 7, 0.85));
    svg.rect(0, horizon - 30, W, 30, fill(svg.linear(0, 0, 0, 1, {{0, Rgb::hex(0x24149a), 0.0}, {1, Rgb::hex(0x1a0f70), 0.8}})));

    // Sparkles and tumbling balls.
    Rng rng(0x3e0);
    // Centres stay above y = 720 and radii within 11, so no sparkle touches the pitch, which
    // starts at 760.
    Path sparks;
    for (int i = 0; i < 60; ++i) {
        sparks.poly(starPoints(rng.range(0, W), rng.range(0, horizon - 40), rng.range(4, 11), 1.6, 4));
    }
    svg.path(sparks, fill(Rgb{255, 255, 255}, 0.7));
    // The balls keep clear of the result screen's side panels (4.8 x 6.3 units
    // at +-5.2 on this picture drawn 23.7 units wide), or lie wholly behind
    // them and behind the other screens' panels: none peeks out at a corner.
    for (const auto& [x, y, r, spin] : {std::tuple{210.0, 850.0, 120.0, 20.0}, std::tuple{1740.0, 880.0, 150.0, -35.0},
                                         std::tuple{1400.0, 470.0, 60.0, 60.0}, std::tuple{500.0, 400.0, 45.0, -10.0}}) {
        Path trail;
        // Three speed lines to the left of the ball, the middle one longer: it ends 2.8r from the
        // centre, the outer two 2.4r. They start at 1.1r, just clear of the ball.
        for (int k = 0; k < 3; ++k) {
            const double dy = (k - 1) * r * 0.45;
            trail.M(x - r * 1.1, y + dy).L(x - r * (2.4 + 0.4 * (k % 2)), y + dy);
        }
        svg.path(trail, stroke(Rgb{255, 255, 255}, r * 0.12, 0.5));
        // Offset down and right and drawn before the ball, so only a thin crescent of shadow
        // remains visible.
        svg.circle(x + r * 0.1, y + r * 0.15, r, fill(Rgb{0, 0, 0}, 0.25));
        drawBall(svg, x, y, r, spin);
    }
    svg.rect(0, 0, W, H, fill(svg.radial(0.5, 0.5, 0.75,
                                         {{0, Rgb{0, 0, 0}, 0.0}, {0.7, Rgb{0, 0, 0}, 0.0}, {1, Rgb{0, 0, 0}, 0.45}})));
    return svg;
}

// Adds no backdrop of its own. Paper and dots share one batch, and the streamers come after its
// flush so that they lie on top.
Svg confetti() {
    Svg svg(W, H);
    const Rgb colours[] = {Rgb::hex(0xff3b5c), Rgb::hex(0xffd23f), Rgb::hex(0x3bceac), Rgb::hex(0x4d7cff),
                           Rgb::hex(0xb44dff), Rgb::hex(0xff8a3d), Rgb::hex(0xffffff), Rgb::hex(0x5be35b)};
    Rng rng(0xc0ffee);
    Batch bits;
    for (int i = 0; i < 420; ++i) {
        const double x = rng.range(0, W);
        // With the power 1.9 half of the pieces fall above y of about 289, though the range is the
        // full 1080.
        const double y = H * std::pow(rng.uniform(), 1.9);  // thicker near the top
        const double w = rng.range(12, 24);
        const double h = rng.range(6, 11) * (rng.uniform() < 0.3 ? 0.35 : 1.0);  // some seen edge-on
        // Half a turn covers every look, since a rectangle turned by 180 degrees is the same. u
        // then points along the width and v along the height, and the corners are the centre plus
        // or minus half of each.
        const double a = rng.range(0, kPi);
        const Pt u{std::cos(a), std::sin(a)};
        const Pt v = perp(u);
        const Pt c{x, y};
        bits.at(colours[rng.pick(8)].str())
            .poly({c - u * (w / 2) - v * (h / 2), c + u * (w / 2) - v * (h / 2), c + u * (w / 2) + v * (h / 2),
                   c - u * (w / 2) + v * (h / 2)});
    }
    for (int i = 0; i < 60; ++i) {
        bits.at(colours[rng.pick(8)].str()).circle(rng.range(0, W), H * std::pow(rng.uniform(), 2.2), rng.range(3, 6));
    }
    bits.flush(svg);
    for (int i = 0; i < 26; ++i) {
        const double x = rng.range(0, W);
        const double y = H * std::pow(rng.uniform(), 1.6);
        const double len = rng.range(110, 200);
        const double amp = rng.range(7, 14);
        std::vector<Pt> pts;
        // Between 54 and 126 degrees, where 90 is straight down, so streamers hang rather than lie
        // flat.
        const double a = rng.range(kPi * 0.3, kPi * 0.7);
        // Five points step along the streamer and swap sides by amp, which smoothOpen turns into a
        // wave. Hanging straight down with len 120 and amp 10, they are (x - 10, y), (x + 10, y +
        // 30) and so on to (x - 10, y + 120).
        for (int k = 0; k <= 4; ++k) {
            const double t = k / 4.0;
            const double side = (k % 2 == 0 ? -1 : 1) * amp;
            pts.push_back({x + std::cos(a) * len * t + side * std::sin(a), y + std::sin(a) * len * t - side * std::cos(a)});
        }
        svg.path(smoothOpen(pts), stroke(colours[rng.pick(8)], rng.range(5, 8)));
    }
    return svg;
}

// The banner over a goal: golden for the person's goal; for the computer's,
// cold reds and blues and other words, so nobody takes it for their own.
Svg celebration(bool conceded) {
    // The flag changes only colours, wording and the text's placement. The rays, burst and sparks
    // have the same geometry in both banners, as the seed is fixed.
    constexpr double CW = 800;
    constexpr double CH = 300;
    Svg svg(CW, CH);
    const Pt c{CW / 2, CH / 2};
    // Rays
    Path rays;
    constexpr int kRays = 32;
    // Turned half a ray, so that no ray's edge runs along the horizontal: the
    // lit ray right of the centre and the one left of it would meet there as
    // one hard line across the whole picture.
    for (int i = 0; i < kRays; i += 2) {
        // Radii of 400 and 150 are half the banner's size, so the rays form an ellipse that just
        // fits, and their paint fades to nothing at its edge. Here too kRays must be even to keep
        // lit and dark wedges alternating.
        const double a0 = 2 * kPi * (i + 0.5) / kRays;
        const double a1 = 2 * kPi * (i + 1.5) / kRays;
        rays.poly({c, {c.x + 400 * std::cos(a0), c.y + 150 * std::sin(a0)},
                   {c.x + 400 * std::cos(a1), c.y + 150 * std::sin(a1)}});
    }
    // The stops are spelled out as vectors because a conditional expression can't choose between
    // two bare braced lists.
    svg.path(rays, fill(svg.radial(0.5, 0.5, 0.5, 0.5, 0.5,
                                   conceded ? std::vector<Stop>{{0, Rgb::hex(0xd6e4ff), 1.0}, {0.6, Rgb::hex(0x6f8fd8), 0.8}, {1, Rgb::hex(0x3a4f9a), 0.0}}
                                            : std::vector<Stop>{{0, Rgb::hex(0xfff3a0), 1.0}, {0.6, Rgb::hex(0xffc83d), 0.8}, {1, Rgb::hex(0xff8f1f), 0.0}})));

    // Jagged burst
    std::vector<Pt> burst;
    constexpr int kSpikes = 22;
    Rng rng(0x90a1);
    // Even points are tips and odd ones notches. Their random ranges don't overlap, so each spike
    // survives the jitter, and the widest reach of 360 by 132 leaves room for the outline inside
    // the banner.
    for (int i = 0; i < kSpikes * 2; ++i) {
        const double a = 2 * kPi * i / (kSpikes * 2);
        const double r = (i % 2 == 0) ? rng.range(0.92, 1.0) : rng.range(0.7, 0.76);
        burst.push_back({c.x + 360 * r * std::cos(a), c.y + 132 * r * std::sin(a)});
    }
    svg.polygon(burst, fillStroke(svg.radial(0.5, 0.45, 0.6, 0.5, 0.45,
                                             conceded ? std::vector<Stop>{{0, Rgb::hex(0xff6b6b)}, {0.6, Rgb::hex(0xc62833)}, {1, Rgb::hex(0x6d0f1e)}}
                                                      : std::vector<Stop>{{0, Rgb::hex(0xfff176)}, {0.6, Rgb::hex(0xffb300)}, {1, Rgb::hex(0xff6d00)}}),
                                  kInk.str(), 6));
    std::vector<Pt> inner;
    for (const Pt& p : burst) {
        // Pulling each point towards the centre repeats the same jagged shape at 82% size, so the
        // line runs inside the burst's edge.
        inner.push_back(lerp(c, p, 0.82));
    }
    svg.polygon(inner, stroke(conceded ? Rgb::hex(0xffc2c2) : Rgb::hex(0xfff8c4), 4, 0.8));

    TextStyle ts;
    ts.fill = conceded ? svg.linear(0, 0, 0, 1, {{0, Rgb::hex(0xffffff)}, {0.5, Rgb::hex(0xdfe6f5)}, {1, Rgb::hex(0x8fa3c8)}})
                       : svg.linear(0, 0, 0, 1, {{0, Rgb::hex(0xffffff)}, {0.5, Rgb::hex(0xfff3b0)}, {1, Rgb::hex(0xff8a1f)}});
    ts.outline_width = 1.2;
    ts.depth = 1.3;
    ts.slant_deg = 8;
    if (conceded) {
        drawText(svg, "THEIR GOAL", 110, 92, 580, 116, ts);
    } else {
        drawText(svg, "GOAL!", 150, 62, 500, 176, ts);
    }

    Path sparks;
    for (const auto& [x, y, r] : {std::tuple{70.0, 60.0, 16.0}, std::tuple{735.0, 70.0, 20.0},
                                   std::tuple{95.0, 245.0, 12.0}, std::tuple{705.0, 240.0, 15.0},
                                   std::tuple{400.0, 22.0, 12.0}}) {
        sparks.poly(starPoints(x, y, r, r * 0.3, 4));
    }
    svg.path(sparks, fillStroke(Rgb::hex(0xffffff), kInk, 2.5));
    return svg;
}

Svg groundShadow() {
    // These hide the file's picture-wide W and H inside this function, so the sizes below refer to
    // a 200 by 40 image.
    constexpr double W = 200;
    constexpr double H = 40;
    Svg svg(W, H);
    // The ellipse stops 1 unit short of the border. The gradient is relative to the ellipse's box,
    // so it is flattened with it and reaches zero opacity right at the rim.
    svg.ellipse(W / 2, H / 2, W / 2 - 1, H / 2 - 1,
                fill(svg.radial(0.5, 0.5, 0.5, {{0, Rgb{0, 0, 0}, 0.85}, {0.55, Rgb{0, 0, 0}, 0.7}, {1, Rgb{0, 0, 0}, 0.0}})));
    return svg;
}

}  // namespace artgen
