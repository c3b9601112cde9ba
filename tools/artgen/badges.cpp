// Team name plates and the gender picker icons.
#include "art.hpp"
#include "font.hpp"

namespace artgen {

// Shapes stack in call order, so the shadow must come first and the text last. The body sits 12
// units inside the rim horizontally and its corner radius drops from 44 to 33, which keeps the rim
// band fairly even round the ends.
Svg namePlate(const TeamInfo& team) {
    constexpr double W = 480;
    constexpr double H = 120;
    Svg svg(W, H);
    svg.rect(6, 12, W - 12, H - 14, fill(Rgb{0, 0, 0}, 0.35), 44);

    const std::string rim = svg.linear(0, 0, 0, 1,
                                       {{0, team.plateRim.lighter(0.45)},
                                        {0.5, team.plateRim},
                                        {1, team.plateRim.darker(0.3)}});
    svg.rect(4, 4, W - 8, H - 12, fillStroke(rim, kInk.str(), 4), 44);

    const std::string body = svg.linear(0, 0, 0, 1,
                                        {{0, team.plate.lighter(0.25)},
                                         {0.55, team.plate},
                                         {1, team.plate.darker(0.35)}});
    svg.rect(16, 15, W - 32, H - 34, fillStroke(body, kInk.str(), 2.5), 33);
    const std::string gloss = svg.linear(0, 0, 0, 1,
                                         {{0, Rgb{255, 255, 255}, 0.45},
                                          {1, Rgb{255, 255, 255}, 0.0}});
    svg.rect(26, 19, W - 52, 34, fill(gloss), 17);

    // A pair of stars each side carries the rim colour into the body.
    for (double x : {46.0, W - 46.0}) {
        // With a radius of 13 and half the 2.5 outline, the left star ends near x = 60, clear of
        // the text area that starts at 72.
        svg.polygon(starPoints(x, 52, 13, 5.5, 5), fillStroke(team.plateRim, kInk, 2.5));
    }

    TextStyle ts;
    ts.fill = svg.linear(0, 0, 0, 1,
                         {{0, team.plateText.lighter(0.6)},
                          {0.5, team.plateText},
                          {1, team.plateText.darker(0.12)}});
    ts.depth = 1.0;
    drawText(svg, team.name, 72, 20, W - 144, 66, ts);
    return svg;
}

Svg genderIcon(bool female) {
    constexpr double S = 128;
    Svg svg(S, S);
    const Rgb light = female ? Rgb::hex(0xff8fd0) : Rgb::hex(0x5cb8ff);
    const Rgb dark = female ? Rgb::hex(0x9b36c9) : Rgb::hex(0x1a55c4);
    // The shadow has the badge's radius but sits 5 units lower, so it shows as a crescent below.
    svg.circle(64, 68, 58, fill(Rgb{0, 0, 0}, 0.3));
    const std::string badge = svg.radial(0.35, 0.3, 0.8, {{0, light}, {1, dark}});
    svg.circle(64, 63, 58, fillStroke(badge, kInk.str(), 4));
    svg.circle(64, 63, 50, stroke(Rgb{255, 255, 255}, 2.5, 0.45));
    const std::string gloss = svg.linear(0, 0, 0, 1,
                                         {{0, Rgb{255, 255, 255}, 0.55},
                                          {1, Rgb{255, 255, 255}, 0.0}});
    svg.ellipse(64, 36, 38, 22, fill(gloss));

    Path sym;
    if (female) {
        // The ring's lower edge is at 52 + 19 = 71, so the stem starting at 72 joins it.
        sym.circle(64, 52, 19).M(64, 72).V(104).M(50, 90).H(78);
    } else {
        sym.circle(56, 72, 19).M(70, 58).L(92, 36).M(74, 35).H(93).V(54);
    }
    // The same path is stroked twice. Ink at 17 under white at 9 leaves a border of 4 on each
    // side; swapping the calls would bury the white.
    svg.path(sym, stroke(kInk, 17));
    svg.path(sym, stroke(Rgb{255, 255, 255}, 9));
    return svg;
}

}  // namespace artgen
