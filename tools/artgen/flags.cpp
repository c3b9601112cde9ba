// National flags, 300x200. Emblems are simplified to read at thumbnail size;
// the fields and proportions follow the real flags.
#include <cmath>
#include <stdexcept>

#include "art.hpp"

namespace artgen {
namespace {

constexpr double W = 300;
constexpr double H = 200;

const Rgb kGold = Rgb::hex(0xf2b620);
const Rgb kGoldDark = Rgb::hex(0xa8740a);

// Light falling from the top left, and a fine dark frame, so flags sit on
// any menu colour without bleeding into it.
void finishFlag(Svg& svg) {
    // White fades out by 45% of the way, the stretch up to 70% leaves the colours untouched, and
    // black then builds up to 0.12 in the far corner.
    const std::string sheen = svg.linear(0, 0, 0.6, 1,
                                         {{0, Rgb{255, 255, 255}, 0.2},
                                          {0.45, Rgb{255, 255, 255}, 0.0},
                                          {0.7, Rgb{0, 0, 0}, 0.0},
                                          {1, Rgb{0, 0, 0}, 0.12}});
    svg.rect(0, 0, W, H, fill(sheen));
    // A stroke is centred on its outline, so insetting by half its width of 3 keeps the whole
    // frame on the canvas, flush with the edge.
    svg.rect(1.5, 1.5, W - 3, H - 3, stroke(kInk, 3, 0.7));
}

// The disc's diameter of 120 is three fifths of the flag's height.
void japan(Svg& svg) {
    svg.rect(0, 0, W, H, fill(Rgb::hex(0xffffff)));
    svg.circle(W / 2, H / 2, 60, fill(Rgb::hex(0xbc002d)));
}

// White double-headed eagle, drawn as its right half and mirrored.
void serbianEagle(Svg& svg, double cx, double cy, double s) {
    // Points run down the right side in local units, y downwards, from the top centre to the
    // bottom centre. The first and last must stay at x = 0, where the mirrored half joins on.
    const std::vector<Pt> half = {
        {0, -14}, {3, -15},  {6, -22},   {8.5, -27}, {12, -29}, {15.5, -28.5}, {12.5, -26.5},
        {10, -23}, {9, -17}, {14, -23},  {21, -27},  {25, -26}, {23, -22},     {26, -20},
        {23, -16}, {25, -13}, {21, -9},  {22, -5},   {17, -3},  {15, 2},       {9, 3},
        {6, 11},  {9, 20},   {12, 25},  {7, 24},    {4, 30},   {0, 26}};
    std::vector<Pt> pts;
    for (const Pt& p : half) {
        pts.push_back({cx + p.x * s, cy + p.y * s});
    }
    // Walking the half backwards carries the outline on from the bottom and up the left side, so
    // the polygon doesn't cross itself. Points on the axis are skipped as they are already in the
    // list; {4, 30} comes back as {-4, 30}. The 27 points become 52.
    for (auto it = half.rbegin(); it != half.rend(); ++it) {
        if (it->x != 0) {
            pts.push_back({cx - it->x * s, cy + it->y * s});
        }
    }
    Style st = fillStroke(Rgb::hex(0xffffff), Rgb::hex(0x7a1b22), 1.2 * s);
    svg.polygon(pts, st);
    // Gold crowns over each head and the small cross shield on the breast.
    for (int side : {-1, 1}) {
        // The heads peak at (12, -29) and the circles reach down to -31.5 + 2.2 = -29.3, so each
        // sits just above its head. Moving the head points means moving these too.
        svg.circle(cx + side * 12 * s, cy - 31.5 * s, 2.2 * s, fill(kGold));
    }
    svg.rect(cx - 5.5 * s, cy - 9 * s, 11 * s, 14 * s, fillStroke(Rgb::hex(0xc6363c), kGoldDark, s),
             2 * s);
    // Both bars of the cross are centred on (0, -2) in local units, the middle of the shield,
    // which runs from -9 to 5.
    svg.rect(cx - 1.2 * s, cy - 8 * s, 2.4 * s, 12 * s, fill(Rgb::hex(0xffffff)));
    svg.rect(cx - 4.5 * s, cy - 3.2 * s, 9 * s, 2.4 * s, fill(Rgb::hex(0xffffff)));
}

// Stands on y = base and grows upwards, with every size a fraction of w or h. The cross on top
// reaches 1.1 * h, so the caller needs more room above than h: the Serbian crown, with base 64 and
// h 26, tops out at 35.4.
void crown(Svg& svg, double cx, double base, double w, double h) {
    const std::string gold = svg.linear(0, 0, 0, 1, {{0, Rgb::hex(0xffe27a)}, {1, kGold}});
    Path p;
    p.M(cx - w / 2, base)
        .L(cx - w / 2 - w * 0.06, base - h * 0.62)
        .Q(cx - w * 0.3, base - h * 0.95, cx, base - h * 0.82)
        .Q(cx + w * 0.3, base - h * 0.95, cx + w / 2 + w * 0.06, base - h * 0.62)
        .L(cx + w / 2, base)
        .Z();
    svg.path(p, fillStroke(gold, kGoldDark.str(), w * 0.05));
    // The band reaches slightly below base, covering the bottom edge of the body.
    svg.rect(cx - w / 2, base - h * 0.2, w, h * 0.22, fillStroke(gold, kGoldDark.str(), w * 0.04));
    svg.line(cx, base - h * 0.82, cx, base - h * 1.1, stroke(kGoldDark, w * 0.08));
    svg.line(cx - w * 0.08, base - h * 1.0, cx + w * 0.08, base - h * 1.0,
             stroke(kGoldDark, w * 0.07));
    for (double f : {-0.3, 0.0, 0.3}) {
        svg.circle(cx + f * w, base - h * 0.1, w * 0.045, fill(Rgb::hex(0xc6363c)));
    }
}

void serbia(Svg& svg) {
    svg.rect(0, 0, W, H / 3, fill(Rgb::hex(0xc6363c)));
    // The extra half unit runs under the white band. The border at 133.33 falls inside a pixel
    // row, and without the overlap its antialiased edge could let the empty canvas show through.
    svg.rect(0, H / 3, W, H / 3 + 0.5, fill(Rgb::hex(0x0c4076)));
    svg.rect(0, 2 * H / 3, W, H / 3, fill(Rgb::hex(0xffffff)));
    const double cx = 112;
    // The base is the shield's top edge. The shield is drawn afterwards, so its border covers the
    // foot of the crown.
    crown(svg, cx, 64, 46, 26);
    Path shield;
    shield.M(cx - 30, 64).H(cx + 30).V(110).Q(cx + 30, 140, cx, 154).Q(cx - 30, 140, cx - 30, 110).Z();
    svg.path(shield, fillStroke(Rgb::hex(0xc6363c), kGold, 4));
    // A thin dark line along the middle of the 4 unit gold border, which splits it into two gold
    // edges.
    svg.path(shield, stroke(kGoldDark, 1.2));
    // At this scale the eagle reaches 27.3 to each side and from about 70.6 to 137.5 in height,
    // inside a shield that is 30 to each side and runs from 64 to 154.
    serbianEagle(svg, cx, 106, 1.05);
}

// Painted back to front: white Y, gold triangle, black triangle, then the green Y. Each step
// relies on the next to cover part of it, so the order can't change.
void southAfrica(Svg& svg) {
    const Rgb red = Rgb::hex(0xe03c31);
    const Rgb blue = Rgb::hex(0x001489);
    const Rgb green = Rgb::hex(0x007749);
    const Rgb gold = Rgb::hex(0xffb81c);
    svg.rect(0, 0, W, H / 2, fill(red));
    svg.rect(0, H / 2, W, H / 2, fill(blue));

    // The pall is a stroked Y: arms from the hoist corners meet at (jx, H/2)
    // and run on to the fly. Paths start outside the picture so the butt
    // ends are cut off by the frame.
    const double jx = 125;
    const double band = H / 5;
    const double rim = H / 15;
    // Extends the diagonal from the centre through the corner by another 30%, to (-37.5, -30). The
    // slope stays 100 / 125, so the arm still passes exactly through the corner.
    const Pt top{-jx * 0.3, -H / 2 * 0.3};
    const Pt bottom{-jx * 0.3, H + H / 2 * 0.3};
    Path y;
    // The upper arm and the bar are one subpath, so their bend gets a proper join; the lower arm
    // is a second one that ends at the same point.
    y.M(top).L(jx, H / 2).L(W + 10, H / 2).M(bottom).L(jx, H / 2);
    // The white stroke is 40 + 2 * 13.33 = 66.67 wide, which leaves a rim of 13.33 on each side
    // once the 40 wide green is on top.
    Style white = stroke(Rgb::hex(0xffffff), band + 2 * rim);
    white.join = "miter";
    white.cap = "butt";
    svg.path(y, white);

    // Hoist triangle: gold where the white border would be, black inside.
    svg.polygon({{0, 0}, {jx, H / 2}, {0, H}}, fill(gold));
    // The distance from an arm's centre line to the inner edge of the rim, 20 + 13.33 = 33.33.
    // Moving the triangle's slanted sides inwards by that much shifts the apex by 53.4 along the
    // axis and the hoist corners by 42.7 along the edge, so black spans (0, 42.7), (71.6, 100) and
    // (0, 157.3).
    const double d = band / 2 + rim;
    const double len = std::hypot(jx, H / 2);
    const double apexShift = d * len / (H / 2);  // d / sin(angle at the apex)
    const double edgeDrop = d * len / jx;         // d / cos(angle at the apex)
    svg.polygon({{0, edgeDrop}, {jx - apexShift, H / 2}, {0, H - edgeDrop}}, fill(Rgb{0, 0, 0}));

    Style g = stroke(green, band);
    g.join = "miter";
    g.cap = "butt";
    // Green hides the centre of the white stroke and the outer part of the gold triangle, leaving
    // gold only as a rim beside the black.
    svg.path(y, g);
}

// top and bottom bound the column without its ball, which rises to top - 4.5. The shaft runs from
// top + 6 to bottom - 4, and the capital and foot are drawn after it to hide its ends, so bottom -
// top has to be more than 10.
void spanishPillar(Svg& svg, double x, double top, double bottom) {
    const std::string stone = svg.linear(0, 0, 1, 0,
                                         {{0, Rgb::hex(0xb9bcc4)},
                                          {0.4, Rgb::hex(0xffffff)},
                                          {1, Rgb::hex(0x9a9ea8)}});
    svg.rect(x - 4, top + 6, 8, bottom - top - 10, fillStroke(stone, kInk.str(), 0.8));
    svg.rect(x - 6.5, top + 2, 13, 5, fillStroke(kGold, kGoldDark, 0.8), 1);
    svg.rect(x - 6.5, bottom - 5, 13, 5, fillStroke(kGold, kGoldDark, 0.8), 1);
    svg.circle(x, top - 1, 3.5, fillStroke(kGold, kGoldDark, 0.8));
    // The red scroll wound round the column.
    Path ribbon;
    ribbon.M(x - 10, top + 22).Q(x, top + 15, x + 10, top + 24).L(x + 10, top + 30).Q(x, top + 21, x - 10, top + 28).Z();
    svg.path(ribbon, fillStroke(Rgb::hex(0xc8102e), Rgb::hex(0x6d0a16), 0.8));
}

void spain(Svg& svg) {
    const Rgb red = Rgb::hex(0xaa151b);
    const Rgb yellow = Rgb::hex(0xf1bf00);
    svg.rect(0, 0, W, H, fill(red));
    // Bands in the ratio 1:2:1, here 50, 100 and 50.
    svg.rect(0, H / 4, W, H / 2, fill(yellow));

    const double cx = 100;
    spanishPillar(svg, cx - 29, 80, 132);
    spanishPillar(svg, cx + 29, 80, 132);
    // The base equals t below, the top of the shield, which is painted over the crown's foot.
    crown(svg, cx, 78, 30, 16);

    // Quartered shield: Castile, Leon, Aragon, Navarre, with a round base.
    const double l = cx - 17, r = cx + 17, t = 78, mid = 99, b = 122;
    Path outline;
    outline.M(l, t).H(r).V(108).Q(r, b + 6, cx, b + 6).Q(l, b + 6, l, 108).Z();
    // This red fill is also the background of the upper left and lower right quarters; only the
    // other two are painted over.
    svg.path(outline, fillStroke(Rgb::hex(0xc8102e), kGoldDark, 1.2));
    svg.rect(cx, t, 17, mid - t, fill(Rgb::hex(0xf7f4ea)));
    svg.rect(l, mid, 17, 9, fill(kGold));
    for (int k = 0; k < 4; ++k) {
        // Bars 2 wide every 4 units, from l + 2 to l + 16, which stays within the 17 wide quarter.
        svg.rect(l + 2 + k * 4, mid, 2, 9, fill(Rgb::hex(0xc8102e)));
    }
    Path lower;
    // Below y = 108 the shield's side bends inwards, so this part of the quarter repeats the
    // outline's corner curve where a rectangle would stick out.
    lower.M(l, 108).H(cx).V(b + 6).Q(l, b + 6, l, 108).Z();
    svg.path(lower, fill(kGold));
    for (int k = 0; k < 3; ++k) {
        Path stripe;
        const double sx = l + 2.5 + k * 5;
        // The first stripe stops 6 units early, at 120 instead of 126, because the rounded corner
        // cuts across it.
        stripe.M(sx, 108).H(sx + 2.2).V(b + 4 - (k == 0 ? 6 : 0)).H(sx).Z();
        svg.path(stripe, fill(Rgb::hex(0xc8102e)));
    }
    // Castle, lion and chain, reduced to their silhouettes.
    svg.rect(l + 4, t + 8, 9, 9, fill(kGold));
    for (int k = 0; k < 3; ++k) {
        // Battlements: they end one unit below the top of the castle block, so no gap shows
        // between them.
        svg.rect(l + 3.5 + k * 3.5, t + 5, 2.5, 4, fill(kGold));
    }
    svg.ellipse(cx + 8.5, t + 11, 4.5, 6, fill(Rgb::hex(0x7b2e8e)));
    svg.circle(cx + 9.5, t + 5.5, 2.6, fill(Rgb::hex(0x7b2e8e)));
    Path chain;
    chain.M(cx + 2, 110).L(r - 2, 110).M(cx + 2, 116).L(r - 3, 116).M(cx + 4, 107).L(cx + 13, 120).M(cx + 13, 107).L(cx + 4, 120);
    svg.path(chain, stroke(kGold, 1.4));
    svg.line(cx, t, cx, b + 6, stroke(kGoldDark, 0.6));
    svg.line(l, 108, r, 108, stroke(kGoldDark, 0.6));
    // Drawn after the dividing lines so that it covers the point where the quarters meet.
    svg.ellipse(cx, mid + 1, 5, 4, fillStroke(Rgb::hex(0x1f3fa8), kGold, 1));
    // The quarters have covered the inner half of the first border, so the outline is stroked
    // again on top.
    svg.path(outline, stroke(kGoldDark, 1.4));
}

void ukraine(Svg& svg) {
    svg.rect(0, 0, W, H / 2, fill(Rgb::hex(0x0057b7)));
    svg.rect(0, H / 2, W, H / 2, fill(Rgb::hex(0xffd700)));
}

void usa(Svg& svg) {
    const double stripe = H / 13;
    svg.rect(0, 0, W, H, fill(Rgb::hex(0xffffff)));
    Path reds;
    // Even stripes are red, which gives seven with red at top and bottom; the white ones are the
    // background showing through.
    for (int k = 0; k < 13; k += 2) {
        reds.M(0, k * stripe).H(W).V((k + 1) * stripe).H(0).Z();
    }
    svg.path(reds, fill(Rgb::hex(0xb22234)));
    const double cw = 0.4 * W;
    // Seven stripes deep, so the blue ends exactly on the lower edge of the fourth red stripe.
    const double ch = 7 * stripe;
    svg.rect(0, 0, cw, ch, fill(Rgb::hex(0x3c3b6e)));
    // 50 stars: nine rows alternating six and five, on a 12 x 10 grid.
    Path stars;
    for (int row = 0; row < 9; ++row) {
        const bool six = row % 2 == 0;
        for (int col = 0; col < (six ? 6 : 5); ++col) {
            // Rows of six use the odd twelfths of the width and rows of five the even ones, which
            // staggers them. With cw = 120 the first row starts at x = 10 and the second at 20.
            // Five rows of six and four of five make 50.
            const double x = cw * (six ? 2 * col + 1 : 2 * col + 2) / 12.0;
            const double y = ch * (row + 1) / 10.0;
            stars.poly(starPoints(x, y, 5.2, 2.1, 5));
        }
    }
    svg.path(stars, fill(Rgb::hex(0xffffff)));
}

}  // namespace

// Ids are matched exactly and an unknown one throws, so a new team needs a branch here. finishFlag
// runs last because its sheen and frame must lie over the artwork.
Svg flag(const TeamInfo& team) {
    Svg svg(W, H);
    if (team.id == "japan") {
        japan(svg);
    } else if (team.id == "serbia") {
        serbia(svg);
    } else if (team.id == "southafrica") {
        southAfrica(svg);
    } else if (team.id == "spain") {
        spain(svg);
    } else if (team.id == "ukraine") {
        ukraine(svg);
    } else if (team.id == "usa") {
        usa(svg);
    } else {
        throw std::runtime_error("no flag for team " + std::string(team.id));
    }
    finishFlag(svg);
    return svg;
}

}  // namespace artgen
