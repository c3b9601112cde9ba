// The playing surface, the two goals and the crowd behind the pitch.
#include <cmath>
#include <string>

#include "art.hpp"
#include "font.hpp"
#include "shapes.hpp"

namespace artgen {
namespace {

constexpr double kGroundW = 1920;
constexpr double kGroundH = 300;
constexpr double kGrassBottom = 272;

// Lines running across the pitch recede towards a point above its centre:
// screen x of a line at mid-depth position u, at height y of the strip.
double receding(double u, double y) {
    const double t = y / kGrassBottom;
    return kGroundW / 2 + (u - kGroundW / 2) * (0.82 + 0.36 * t);
}

}  // namespace

Svg ground() {
    Svg svg(kGroundW, kGroundH);
    const Rgb grassA = Rgb::hex(0x4fae3f);
    const Rgb grassB = Rgb::hex(0x449c35);
    svg.rect(0, 0, kGroundW, kGrassBottom, fill(grassA));

    // Mowing stripes
    constexpr double kStripe = 120;
    Path stripes;
    for (int k = -6; k < 24; k += 2) {
        const double u0 = k * kStripe;
        const double u1 = u0 + kStripe;
        stripes.poly({{receding(u0, 0), 0},
                      {receding(u1, 0), 0},
                      {receding(u1, kGrassBottom), kGrassBottom},
                      {receding(u0, kGrassBottom), kGrassBottom}});
    }
    svg.path(stripes, fill(grassB));

    // Far grass is darker, near grass catches the light.
    const std::string depth = svg.linear(0, 0, 0, 1,
                                         {{0, Rgb{10, 40, 10}, 0.35},
                                          {0.35, Rgb{10, 40, 10}, 0.0},
                                          {1, Rgb{255, 255, 200}, 0.12}});
    svg.rect(0, 0, kGroundW, kGrassBottom, fill(depth));

    // Grass blades, batched per shade.
    Rng rng(0x9a55);
    Path dark;
    Path light;
    for (int i = 0; i < 900; ++i) {
        const double x = rng.range(0, kGroundW);
        const double y = rng.range(6, kGrassBottom - 2);
        const double h = 3 + 5 * (y / kGrassBottom);
        const double lean = rng.range(-2, 2);
        Path& p = (i % 2 == 0) ? dark : light;
        p.M(x, y).L(x + lean, y - h);
    }
    svg.path(dark, stroke(Rgb::hex(0x2f7a25), 1.6, 0.6));
    svg.path(light, stroke(Rgb::hex(0x8fd66e), 1.4, 0.5));

    // Markings: both touchlines, the halfway line and the centre circle,
    // thicker where they are nearer the viewer.
    const Rgb chalk = Rgb::hex(0xf4f8f0);
    svg.rect(0, 20, kGroundW, 5, fill(chalk, 0.92));
    svg.rect(0, kGrassBottom - 26, kGroundW, 8, fill(chalk, 0.92));
    svg.polygon({{receding(kGroundW / 2 - 2.5, 22), 22},
                 {receding(kGroundW / 2 + 2.5, 22), 22},
                 {receding(kGroundW / 2 + 4.5, kGrassBottom - 22), kGrassBottom - 22},
                 {receding(kGroundW / 2 - 4.5, kGrassBottom - 22), kGrassBottom - 22}},
                fill(chalk, 0.92));
    svg.ellipse(kGroundW / 2, 135, 250, 88, stroke(chalk, 6, 0.92));
    svg.ellipse(kGroundW / 2, 135, 9, 4, fill(chalk, 0.92));
    for (int side : {-1, 1}) {
        // Goal lines and penalty areas at each end.
        const double gl = kGroundW / 2 + side * 860;
        const double box = kGroundW / 2 + side * 600;
        auto across = [&](double u, double y0, double y1, double w) {
            svg.polygon({{receding(u - w * 0.7, y0), y0},
                         {receding(u + w * 0.7, y0), y0},
                         {receding(u + w, y1), y1},
                         {receding(u - w, y1), y1}},
                        fill(chalk, 0.92));
        };
        across(gl, 22, kGrassBottom - 22, 4);
        across(box, 62, 206, 3.5);
        const double x0 = receding(gl, 62);
        const double x1 = receding(box, 62);
        svg.rect(std::min(x0, x1), 60, std::abs(x1 - x0), 4, fill(chalk, 0.92));
        const double x2 = receding(gl, 206);
        const double x3 = receding(box, 206);
        svg.rect(std::min(x2, x3), 203, std::abs(x3 - x2), 6, fill(chalk, 0.92));
    }

    // Edge of the turf and the soil under it.
    const std::string soil = svg.linear(0, 0, 0, 1,
                                        {{0, Rgb::hex(0x8a5a34)}, {1, Rgb::hex(0x5a3a22)}});
    svg.rect(0, kGrassBottom, kGroundW, kGroundH - kGrassBottom, fill(soil));
    Path lip;
    lip.M(0, kGrassBottom - 2);
    for (int x = 0; x <= kGroundW; x += 24) {
        lip.Q(x + 6, kGrassBottom + 6, x + 12, kGrassBottom + 1).Q(x + 18, kGrassBottom + 7, x + 24, kGrassBottom - 1);
    }
    lip.L(kGroundW, kGrassBottom - 6).L(0, kGrassBottom - 6).Z();
    svg.path(lip, fill(Rgb::hex(0x3d8a2f)));
    Path pebbles;
    for (int i = 0; i < 160; ++i) {
        pebbles.ellipse(rng.range(0, kGroundW), rng.range(kGrassBottom + 9, kGroundH - 3),
                        rng.range(1.5, 4), rng.range(1, 2.2));
    }
    svg.path(pebbles, fill(Rgb::hex(0x3f2816), 0.6));
    svg.rect(0, kGrassBottom + 4, kGroundW, 3, fill(Rgb{0, 0, 0}, 0.25));
    return svg;
}

Svg earth() {
    // What a window taller than the picture shows under the pitch: the soil
    // under the turf going on down, darker with depth.
    constexpr double kW = 960, kH = 680;
    Svg svg(kW, kH);
    const std::string soil = svg.linear(0, 0, 0, 1,
                                        {{0, Rgb::hex(0x5a3a22)}, {0.4, Rgb::hex(0x452c1a)}, {1, Rgb::hex(0x2a1b10)}});
    svg.rect(0, 0, kW, kH, fill(soil));
    Rng rng(0xea27);
    Path pebbles;
    for (int i = 0; i < 220; ++i)
        pebbles.ellipse(rng.range(0, kW), rng.range(4, kH - 4), rng.range(1.5, 5), rng.range(1, 3));
    svg.path(pebbles, fill(Rgb::hex(0x2b1a0e), 0.55));
    return svg;
}

Svg goal(bool right_side, GoalPart part) {
    // 117.6 pixels a unit: the goal is 1.7 units wide, and the picture is drawn
    // 0.34 units taller than the goal at the top and at the bottom (the bottom
    // strip stays empty, under the pitch) so that it stays centred on the goal
    // while its roof rises towards the back as the roof the ball meets does.
    constexpr double W = 200;
    constexpr double H = 500;
    constexpr double groundY = 460;
    Svg svg(W, H);
    if (right_side) {
        svg.open("translate(200 0) scale(-1 1)");
    }
    // Drawn as the left goal: mouth to the right, net running back to the wall.
    // Both parts share one canvas, so laid over each other at the same place and
    // size they are the whole goal; the characters and the ball go in between.
    const double postX = 180;  // centre line of the front post
    const double post = 14;
    const double backX = 7;  // centre line of the back frame, against the wall
    // The top of the roof, from 8.8 at the wall side down to 40 at the mouth
    // side: the slope that lets a ball lying on it roll back into play.
    auto roofTop = [](double x) { return 8.8 + (40.0 - 8.8) * x / 200.0; };
    auto barY = [&](double x) { return roofTop(x) + post / 2; };
    const std::vector<Pt> net = {{backX, barY(backX)}, {postX, barY(postX)}, {postX, groundY}, {backX, groundY}};

    if (part == GoalPart::Back) {
        svg.polygon(net, fill(Rgb{255, 255, 255}, 0.1));
        Path mesh;
        constexpr double kGap = 24;
        for (double k = -H; k < W + H; k += kGap) {
            for (int dir : {-1, 1}) {
                const Pt a{k, 0};
                const Pt b{k + dir * H, H};
                if (auto seg = clipToConvex(a, b, net)) {
                    mesh.M(seg->first).L(seg->second);
                }
            }
        }
        svg.path(mesh, stroke(Rgb::hex(0x1c2230), 3.5, 0.2));
        svg.path(mesh, stroke(Rgb{255, 255, 255}, 2, 0.7));

        // Back frame and ground bar, in grey: they are further away.
        Style tube = stroke(kInk, 11);
        svg.path(Path().M(backX, barY(backX)).L(backX, groundY - 4), tube);
        svg.path(Path().M(backX, barY(backX)).L(backX, groundY - 4), stroke(Rgb::hex(0xc3c8d1), 6));
        svg.rect(backX, groundY - 9, postX - backX, 8, fillStroke(Rgb::hex(0xb9bec8), kInk, 2.5));
    } else {
        // The sloping top frame and the front post, round white tubes.
        const std::string barPaint = svg.linear(0, 0, 0, 1,
                                                {{0, Rgb::hex(0xffffff)},
                                                 {0.5, Rgb::hex(0xf2f4f7)},
                                                 {1, Rgb::hex(0xa9b0bc)}});
        const double x0 = backX - post / 2, x1 = postX + post / 2;
        svg.polygon({{x0, roofTop(x0)}, {x1, roofTop(x1)}, {x1, roofTop(x1) + post}, {x0, roofTop(x0) + post}},
                    fillStroke(barPaint, kInk.str(), 3));
        const std::string postPaint = svg.linear(0, 0, 1, 0,
                                                 {{0, Rgb::hex(0xb6bcc7)},
                                                  {0.35, Rgb::hex(0xffffff)},
                                                  {1, Rgb::hex(0xa3aab6)}});
        const double top = barY(postX) - post / 2;
        svg.rect(postX - post / 2, top, post, groundY - top + 2, fillStroke(postPaint, kInk.str(), 3), post / 2);
        svg.line(postX - 2, top + 6, postX - 2, groundY - 6, stroke(Rgb{255, 255, 255}, 2.5, 0.8));
    }
    if (right_side) {
        svg.close();
    }
    return svg;
}

Svg stands() {
    // As wide as the pitch (28.5 units at 5.8 high), so the crowd reaches the
    // window's edges on a 21:9 screen too instead of ending in the sky's walls.
    constexpr double W = 2457;
    constexpr double H = 500;
    Svg svg(W, H);
    const std::string wall = svg.linear(0, 0, 0, 1,
                                        {{0, Rgb::hex(0x151a26)}, {1, Rgb::hex(0x2a3142)}});
    svg.rect(0, 0, W, H, fill(wall));

    // Crowd, back rows first. Rows further up are smaller and in more shadow.
    // The crowd is muted and kept in the shade, so the players in their full
    // kit colours stand out against it.
    const auto calm = [](Rgb c) {
        const int grey = (c.r * 30 + c.g * 59 + c.b * 11) / 100;
        return c.mix(Rgb{grey, grey, grey}, 0.5).mix(Rgb::hex(0x141a2a), 0.42);
    };
    const Rgb shirtsBright[] = {Rgb::hex(0x1d3f9c), Rgb::hex(0xc8202f), Rgb::hex(0xffc20e),
                          Rgb::hex(0x00794a), Rgb::hex(0xffd100), Rgb::hex(0x0057b7),
                          Rgb::hex(0xf5f7fa), Rgb::hex(0xe8643c), Rgb::hex(0x8e44ad),
                          Rgb::hex(0x2fb3a0), Rgb::hex(0xf06292), Rgb::hex(0x37474f)};
    const Rgb skinsBright[] = {Rgb::hex(0xf7d2b4), Rgb::hex(0xe9b891), Rgb::hex(0xc68a5a),
                               Rgb::hex(0x9a6034), Rgb::hex(0x7b4a2d), Rgb::hex(0x5a3520)};
    const Rgb hairsBright[] = {Rgb::hex(0x1f1712), Rgb::hex(0x3d2515), Rgb::hex(0x6e3b1e),
                               Rgb::hex(0xd8aa4a), Rgb::hex(0x2b2b2b)};
    Rgb shirts[12], skins[6], hairs[5];
    for (int i = 0; i < 12; ++i) shirts[i] = calm(shirtsBright[i]);
    for (int i = 0; i < 6; ++i) skins[i] = calm(skinsBright[i]);
    for (int i = 0; i < 5; ++i) hairs[i] = calm(hairsBright[i]);
    Rng rng(0x57a2d5);
    constexpr int kRows = 9;
    const double top = 58;
    const double bottom = 432;
    for (int row = 0; row < kRows; ++row) {
        const double t = static_cast<double>(row) / (kRows - 1);
        const double scale = 0.72 + 0.28 * t;
        const double rowH = (bottom - top) / kRows;
        const double base = top + (row + 1) * rowH;
        // The concrete step the row sits on.
        svg.rect(0, base - 6 * scale, W, 6 * scale + 1, fill(Rgb::hex(0x3b4458)));
        svg.rect(0, base - 6 * scale, W, 2, fill(Rgb::hex(0x59647d)));
        Batch people;
        Path arms;
        const double spacing = 25 * scale;
        for (double x = rng.range(0, spacing); x < W + spacing; x += spacing * rng.range(0.85, 1.15)) {
            const double bx = x;
            const double headR = 7.5 * scale * rng.range(0.9, 1.1);
            const double bodyTop = base - 6 * scale - 18 * scale;
            const double hop = rng.uniform() < 0.15 ? 5 * scale : 0;  // some are jumping
            const Rgb shirt = shirts[rng.pick(12)];
            people.at(shirt.str()).roundRect(bx - 10 * scale, bodyTop - hop, 20 * scale, 22 * scale, 7 * scale);
            const double hy = bodyTop - hop - headR + 2 * scale;
            people.at(skins[rng.pick(6)].str()).circle(bx, hy, headR);
            if (rng.uniform() < 0.75) {
                const Rgb hair = hairs[rng.pick(5)];
                people.at(hair.str()).M(bx - headR, hy - headR * 0.1).A(headR, headR, 0, false, true, bx + headR, hy - headR * 0.1)
                    .Q(bx, hy - headR * 0.55, bx - headR, hy - headR * 0.1).Z();
            }
            if (rng.uniform() < 0.22) {
                // Arms in the air
                const double ay = bodyTop - hop + 4 * scale;
                arms.M(bx - 8 * scale, ay).L(bx - 13 * scale, ay - 18 * scale);
                arms.M(bx + 8 * scale, ay).L(bx + 13 * scale, ay - 18 * scale);
            } else if (rng.uniform() < 0.08) {
                // A scarf held up between both hands.
                const double ay = bodyTop - hop - 14 * scale;
                people.at(shirts[rng.pick(6)].str()).roundRect(bx - 16 * scale, ay, 32 * scale, 6 * scale, 2 * scale);
            }
        }
        svg.path(arms, stroke(skins[1], 4 * scale));
        people.flush(svg);
        svg.rect(0, base - rowH - 8, W, rowH + 8, fill(Rgb::hex(0x0b0f1a), 0.45 * (1 - t)));
    }

    // Roof edge with a row of lamps underneath.
    const std::string roof = svg.linear(0, 0, 0, 1,
                                        {{0, Rgb::hex(0x434b5e)}, {0.6, Rgb::hex(0x2a3040)}, {1, Rgb::hex(0x1a1f2b)}});
    svg.rect(0, 0, W, 46, fill(roof));
    svg.rect(0, 44, W, 5, fill(Rgb::hex(0x6d7890)));
    svg.rect(0, 49, W, 10, fill(Rgb{0, 0, 0}, 0.35));
    Path lamps;
    for (double x = 60; x < W; x += 160) {
        lamps.roundRect(x - 14, 40, 28, 8, 3);
    }
    svg.path(lamps, fill(Rgb::hex(0xfff6d8)));
    for (double x = 60; x < W; x += 160) {
        const std::string glow = svg.radial(0.5, 0.1, 0.7, {{0, Rgb::hex(0xfff6d8), 0.35}, {1, Rgb::hex(0xfff6d8), 0.0}});
        svg.ellipse(x, 60, 70, 30, fill(glow));
    }

    // Advertising boards along the front.
    const double adTop = 438;
    svg.rect(0, adTop - 4, W, H - adTop + 4, fill(Rgb::hex(0x10131c)));
    const char* words[] = {"KICKABOUT", "GOAL!", "SUPER CUP", "PLAY ON", "KICKABOUT", "TOP BINS", "FAIR PLAY", "GOAL!"};
    const Rgb boards[] = {Rgb::hex(0x1565c0), Rgb::hex(0xe53935), Rgb::hex(0x2e7d32), Rgb::hex(0xf9a825),
                          Rgb::hex(0x6a1b9a), Rgb::hex(0x00838f), Rgb::hex(0xd84315), Rgb::hex(0x283593)};
    // Boards of the width they had on the narrower stands, centred, so the
    // middle of the picture looks as it did.
    constexpr double boardW = 240;
    constexpr int kBoards = 11;
    for (int k = 0; k < kBoards; ++k) {
        const double x = (W - kBoards * boardW) / 2 + k * boardW;
        const Rgb board = boards[(k + 5) % 8];
        const std::string paint = svg.linear(0, 0, 0, 1, {{0, board.lighter(0.25)}, {1, board.darker(0.2)}});
        svg.rect(x + 3, adTop, boardW - 6, H - adTop - 6, fillStroke(paint, kInk.str(), 2), 4);
        TextStyle ts;
        ts.outline_width = 0.8;
        ts.depth = 0.6;
        drawText(svg, words[(k + 5) % 8], x + 22, adTop + 10, boardW - 44, H - adTop - 26, ts);
    }
    svg.rect(0, H - 6, W, 6, fill(Rgb::hex(0x0a0c12)));
    return svg;
}

// Raised arms and scarves over the crowd's rows, for a stretch of the stands
// 2.8 units wide: the match fades stretches in one after another after a goal,
// so a wave runs along the stands. Drawn on the stands' row lines and scale.
Svg crowdWave() {
    constexpr double W = 241;  // 2.8 units at the stands' 86.1 pixels a unit
    constexpr double H = 374;  // the crowd's rows, top to bottom
    Svg svg(W, H);
    const Rgb arm = Rgb::hex(0xe9b891).mix(Rgb::hex(0x8a8a8a), 0.5).mix(Rgb::hex(0x141a2a), 0.3);
    const Rgb scarves[] = {Rgb::hex(0xc8202f), Rgb::hex(0xf5f7fa), Rgb::hex(0x1d3f9c), Rgb::hex(0xffc20e)};
    Rng rng(0x3a7e11);
    constexpr int kRows = 9;
    const double rowH = H / kRows;
    for (int row = 0; row < kRows; ++row) {
        const double t = static_cast<double>(row) / (kRows - 1);
        const double scale = 0.72 + 0.28 * t;
        const double base = (row + 1) * rowH;
        const double bodyTop = base - 24 * scale;
        Path arms;
        Batch flags;
        for (double x = rng.range(4, 14); x < W - 8; x += 25 * scale * rng.range(0.8, 1.2)) {
            const double ay = bodyTop + 4 * scale;
            if (rng.uniform() < 0.12) {
                flags.at(scarves[rng.pick(4)].mix(Rgb::hex(0x141a2a), 0.3).str())
                    .roundRect(x - 15 * scale, ay - 30 * scale, 30 * scale, 7 * scale, 2 * scale);
            }
            arms.M(x - 8 * scale, ay).L(x - 12 * scale, ay - 24 * scale);
            arms.M(x + 8 * scale, ay).L(x + 12 * scale, ay - 24 * scale);
        }
        svg.path(arms, stroke(arm.darker(0.25 * (1 - t)), 4.5 * scale));
        flags.flush(svg);
    }
    return svg;
}

// A supporter's flag on a pole, waved slowly above the crowd.
Svg crowdBanner(Rgb a, Rgb b) {
    constexpr double W = 90;
    constexpr double H = 120;
    Svg svg(W, H);
    svg.path(Path().M(14, 118).L(14, 6), stroke(kInk, 7));
    svg.path(Path().M(14, 118).L(14, 6), stroke(Rgb::hex(0x9aa0ab), 4));
    Path cloth;
    cloth.M(16, 8).Q(50, 0, 86, 10).L(84, 56).Q(50, 46, 16, 54).Z();
    svg.path(cloth, fillStroke(a.mix(Rgb::hex(0x141a2a), 0.25), kInk, 2.5));
    Path stripe;
    stripe.M(16, 24).Q(50, 16, 85, 26).L(85, 38).Q(50, 30, 16, 38).Z();
    svg.path(stripe, fill(b.mix(Rgb::hex(0x141a2a), 0.25)));
    return svg;
}

}  // namespace artgen
