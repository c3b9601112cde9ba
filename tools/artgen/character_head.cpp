// The big arcade head: face, eyes, expression and the six hair styles
// (three builds times two genders). Hair comes in two layers, behind the
// head and over it, because the rasteriser cannot clip one to the other.
#include <cmath>

#include "character.hpp"

namespace artgen::player {
namespace {

// Light at the top and shade at the bottom, leaning sideways by a quarter. Each hair shape asks
// for its own fill through this helper.
std::string hairPaint(Svg& svg, const Palette& pal) {
    return svg.linear(0, 0, 0.25, 1, {{0, pal.hairLight}, {0.45, pal.hair}, {1, pal.hairShade}});
}

Style hairStyle(Svg& svg, const Palette& pal) {
    return fillStroke(hairPaint(svg, pal), kInk.str(), kLine);
}

// Call this after the shape it sits on has been painted, or the fill will cover it. The points
// form an open curve and are not joined end to start.
void shine(Svg& svg, const Palette& pal, const std::vector<Pt>& pts, double w = 3.5) {
    svg.path(smoothOpen(pts), stroke(pal.hairLight.lighter(0.2), w, 0.75));
}

// The skull top that every cap-style hair piece follows, slightly proud of
// the head outline so the head's own outline stays hidden under the hair.
std::vector<Pt> capTop(const Rig& r, double grow = 1.0) {
    // The points run from the left side over the top to the right. Callers append the fringe from
    // right to left, so the closed outline does not cross itself. At grow 1 the top is 1.09 R
    // above the head centre, against 1.0 R for the skull.
    const double R = r.headR;
    return arcPoints(r.head.x, r.head.y - 0.02 * R, 1.05 * R * grow, 1.07 * R * grow, 180, 360, 10);
}

// Points are added in the order given and must carry on round the outline from the last one in the
// list.
void append(std::vector<Pt>& to, std::initializer_list<Pt> pts) { to.insert(to.end(), pts); }

// Draws five overlapping links from one end to the other, then the tie and a loose tuft at the far
// end. Link centres fall at 0.1, 0.3, 0.5, 0.7 and 0.9 of the way.
void braid(Svg& svg, const Palette& pal, const Kit& kit, Pt from, Pt to, double w) {
    const int links = 5;
    const Pt d = to - from;
    for (int i = 0; i < links; ++i) {
        const Pt c = lerp(from, to, (i + 0.5) / links);
        const double len = length(d) / links;
        // Each link follows the braid's direction with a tilt of 12 degrees to alternate sides,
        // which gives the woven look.
        const double ang = std::atan2(d.y, d.x) * 180.0 / kPi + (i % 2 == 0 ? 12 : -12);
        // Moving and turning the group lets the link be drawn around the origin. Each open needs
        // its close in the same pass, or the transforms would pile up on the following links.
        svg.open("translate(" + num(c.x) + " " + num(c.y) + ") rotate(" + num(ang) + ")");
        // A half length of 0.62 of the link spacing makes neighbours overlap; 0.5 would leave them
        // barely touching.
        svg.ellipse(0, 0, len * 0.62, w, hairStyle(svg, pal));
        svg.path(Path().M(-len * 0.3, -w * 0.35).Q(0, -w * 0.7, len * 0.3, -w * 0.3),
                 stroke(pal.hairLight, 2, 0.7));
        svg.close();
    }
    svg.ellipse(to.x, to.y + 2, w * 0.75, w * 0.45, fillStroke(kit.accent, kInk, 2.5));
    Path tuft;
    tuft.M(to.x - w * 0.6, to.y + 4).Q(to.x - w * 0.5, to.y + w * 1.8, to.x, to.y + w * 2.2)
        .Q(to.x + w * 0.5, to.y + w * 1.8, to.x + w * 0.6, to.y + 4).Z();
    svg.path(tuft, hairStyle(svg, pal));
}

}  // namespace

// Must run before the body and head, which cover the inner parts of these shapes. Three looks get
// a back layer: male type 2, female type 1 and female type 2. The others return without drawing.
void drawBackHair(Svg& svg, const Rig& r, const Palette& pal, const PlayerLook& look,
                  const Kit& kit) {
    const double R = r.headR;
    const Pt c = r.head;
    if (look.gender == Gender::Male) {
        if (look.type == 2) {
            // The mass is centred above the head and its base radius of 1.2 R is wider than the
            // skull's 0.99 R, so it shows round the sides as well as on top.
            svg.path(bumpy(c.x, c.y - 0.3 * R, 1.2 * R, 1.02 * R, 15, 0.62), hairStyle(svg, pal));
        }
        return;
    }
    if (look.type == 1) {
        std::vector<Pt> bob = arcPoints(c.x, c.y - 0.04 * R, 1.13 * R, 1.1 * R, 180, 360, 8);
        // Continues from the right end of the arc, down that side, under the head and up the left.
        // The middle point at 0.6 R is above the chin at 0.95 R, so that part of the edge stays
        // hidden behind the face.
        append(bob, {{c.x + 1.16 * R, c.y + 0.4 * R},
                     {c.x + 1.04 * R, c.y + 0.8 * R},
                     {c.x + 0.72 * R, c.y + 0.86 * R},
                     {c.x, c.y + 0.6 * R},
                     {c.x - 0.74 * R, c.y + 0.88 * R},
                     {c.x - 1.07 * R, c.y + 0.82 * R},
                     {c.x - 1.19 * R, c.y + 0.4 * R}});
        svg.path(smoothClosed(bob), hairStyle(svg, pal));
    } else if (look.type == 2) {
        // Ponytail swinging out behind the head.
        const std::vector<Pt> tail = {
            {c.x - 0.45 * R, c.y - 0.98 * R}, {c.x - 1.05 * R, c.y - 1.02 * R},
            {c.x - 1.5 * R, c.y - 0.62 * R},  {c.x - 1.64 * R, c.y + 0.02 * R},
            {c.x - 1.5 * R, c.y + 0.62 * R},  {c.x - 1.24 * R, c.y + 1.12 * R},
            {c.x - 1.22 * R, c.y + 0.55 * R}, {c.x - 1.12 * R, c.y + 0.0 * R},
            {c.x - 0.86 * R, c.y - 0.46 * R}};
        // The tail reaches 1.64 R left of the head centre. With R = 56 and the centre at x = 127
        // that is about x = 35, well inside the canvas.
        svg.path(smoothClosed(tail), hairStyle(svg, pal));
        svg.path(smoothOpen({{c.x - 1.2 * R, c.y - 0.7 * R},
                             {c.x - 1.42 * R, c.y - 0.1 * R},
                             {c.x - 1.3 * R, c.y + 0.7 * R}}),
                 stroke(pal.hairShade, 2.5));
        svg.path(smoothOpen({{c.x - 1.05 * R, c.y - 0.85 * R},
                             {c.x - 1.38 * R, c.y - 0.5 * R},
                             {c.x - 1.46 * R, c.y + 0.1 * R}}),
                 stroke(pal.hairLight, 3, 0.7));
        // The tie sits about 1.26 R from the head centre, beyond the skull and the cap, so the
        // front layers leave it in view.
        svg.ellipse(c.x - 0.98 * R, c.y - 0.8 * R, 0.11 * R, 0.17 * R,
                    fillStroke(kit.accent, kInk, 2.5));
    }
}

// Sizes are multiples of R, so the face scales with the build. Skull and ears are placed from c,
// while eyes, nose and mouth use f, which lies 0.1 R to the right and turns the face that way.
void drawHead(Svg& svg, const Rig& r, const Palette& pal, const PlayerLook& look) {
    const double R = r.headR;
    const Pt c = r.head;
    const double f = r.face;
    const bool female = look.gender == Gender::Female;

    // Ears, tucked behind the skull outline.
    const double earY = c.y + 0.14 * R;
    for (int side : {-1, 1}) {
        // The left ear reaches 1.13 R from the centre and the right one 1.05 R, as the turned head
        // hides more of the far side. The skull painted next covers their inner parts.
        const double ex = c.x + side * (side < 0 ? 0.96 : 0.92) * R;
        const double erx = (side < 0 ? 0.17 : 0.13) * R;
        svg.ellipse(ex, earY, erx, 0.23 * R, fillStroke(pal.skin, kInk, kLine));
        svg.path(Path().M(ex + side * 0.02 * R, earY - 0.1 * R)
                     .Q(ex - side * 0.07 * R, earY, ex + side * 0.02 * R, earY + 0.1 * R),
                 stroke(pal.skinShade, 2.2));
    }

    // Half the jaw width as a share of R. The left side uses 0.06 less, and the chin point follows
    // f, so the lower face leans with the turn.
    const double jaw = female ? 0.7 : 0.78;
    const std::vector<Pt> skull = {
        {c.x + 0.03 * R, c.y - 1.0 * R},  {c.x + 0.74 * R, c.y - 0.72 * R},
        {c.x + 0.99 * R, c.y - 0.02 * R}, {c.x + jaw * R, c.y + 0.62 * R},
        {f + 0.04 * R, c.y + (female ? 0.95 : 0.98) * R},
        {c.x - (jaw - 0.06) * R, c.y + 0.64 * R},
        {c.x - 0.99 * R, c.y - 0.02 * R}, {c.x - 0.72 * R, c.y - 0.73 * R}};
    const std::string skin = svg.radial(0.4, 0.32, 0.75,
                                        {{0, pal.skinLight}, {0.55, pal.skin}, {1, pal.skinShade}});
    svg.path(smoothClosed(skull), fillStroke(skin, kInk.str(), kLine));

    // Cheeks
    for (int side : {-1, 1}) {
        svg.ellipse(f + side * 0.56 * R, c.y + 0.46 * R, 0.14 * R, 0.08 * R,
                    fill(pal.blush, female ? 0.5 : 0.2));
    }

    // Eyes, looking a touch to the right like the face.
    const double ey = c.y + 0.14 * R;
    const double grow = female ? 1.08 : 1.0;
    for (int side : {-1, 1}) {
        const double ex = f + side * 0.36 * R;
        // The right eye is a tenth narrower for the turned view. With R = 55 on a male the half
        // widths are about 10.5 and 9.4.
        const double rx = 0.19 * R * grow * (side > 0 ? 0.9 : 1.0);
        const double ry = 0.24 * R * grow;
        svg.ellipse(ex, ey, rx, ry, fillStroke(Rgb{255, 255, 255}, kInk, 2.5));
        // The offset has the same sign for both eyes, so they look the same way. Multiplying it by
        // side would make them diverge.
        const double ix = ex + 0.05 * R;
        const double iy = ey + 0.03 * R;
        const double ir = 0.13 * R * grow;
        const std::string iris = svg.radial(0.45, 0.4, 0.6,
                                            {{0, pal.iris.lighter(0.35)},
                                             {0.7, pal.iris},
                                             {1, pal.iris.darker(0.45)}});
        svg.circle(ix, iy, ir, fillStroke(iris, pal.iris.darker(0.6).str(), 1.5));
        svg.circle(ix, iy, ir * 0.48, fill(kInk));
        // The highlights are not mirrored by side: both eyes take the large one at upper left and
        // the small one at lower right, as if lit by one source.
        svg.circle(ix - ir * 0.38, iy - ir * 0.42, ir * 0.3, fill(Rgb{255, 255, 255}));
        svg.circle(ix + ir * 0.35, iy + ir * 0.35, ir * 0.14, fill(Rgb{255, 255, 255}, 0.9));
        // Upper lid, heavier than the rest of the outline.
        svg.path(Path().M(ex - rx - 1, ey - ry * 0.15).Q(ex, ey - ry * 2.05, ex + rx + 1, ey - ry * 0.15),
                 stroke(kInk, 3.6));
        if (female) {
            // The outer corner of the eye. Using side in the offsets mirrors the lashes, so they
            // sweep away from the nose on both eyes.
            const double ox = ex + side * rx;
            Style lash = stroke(kInk, 2.6);
            svg.path(Path().M(ox - side * 2, ey - ry * 0.5).L(ox + side * 5, ey - ry * 0.95), lash);
            svg.path(Path().M(ox - side * 5, ey - ry * 0.85).L(ox + side * 1, ey - ry * 1.35), lash);
        }
        // Brows: straight and low for the men, thinner and arched for the women.
        const Rgb brow = pal.hair.darker(look.skin == 1 ? 0.25 : 0.1);
        // For the left eye side is -1 and inner is 1, so the brow runs rightwards to the nose; for
        // the right eye it runs leftwards.
        const double inner = -side;  // direction towards the nose
        Path b;
        if (female) {
            b.M(ex - inner * 0.2 * R, ey - 0.36 * R)
                .Q(ex, ey - 0.52 * R, ex + inner * 0.2 * R, ey - 0.42 * R);
            svg.path(b, stroke(brow, 0.055 * R));
        } else {
            // The inner end is at 0.34 R above the eye line's reference height c.y and the outer
            // at 0.42 R, so male brows slope down towards the nose.
            b.M(ex - inner * 0.21 * R, ey - 0.42 * R)
                .Q(ex, ey - 0.48 * R, ex + inner * 0.2 * R, ey - 0.34 * R);
            svg.path(b, stroke(brow, 0.09 * R));
        }
    }

    // Nose
    svg.path(Path().M(f + 0.05 * R, c.y + 0.3 * R).Q(f + 0.15 * R, c.y + 0.45 * R, f + 0.0 * R, c.y + 0.48 * R),
             stroke(pal.skinShade.darker(0.15), 2.8));

    // Open, confident grin.
    const double my = c.y + 0.64 * R;
    const double mw = (female ? 0.21 : 0.25) * R;
    Path mouth;
    // The right corner is 0.03 R higher than the left, which makes the grin slightly lopsided. The
    // teeth repeat this upper edge one unit lower, so a change here has to be copied there.
    mouth.M(f - mw, my)
        .Q(f, my + 0.05 * R, f + mw, my - 0.03 * R)
        .C(f + mw * 0.75, my + 0.3 * R, f - mw * 0.55, my + 0.3 * R, f - mw, my)
        .Z();
    svg.path(mouth, fill(Rgb::hex(0x7a1f2e)));
    Path teeth;
    teeth.M(f - mw * 0.86, my + 1)
        .Q(f, my + 0.05 * R + 1, f + mw * 0.88, my - 0.03 * R + 1)
        .Q(f + mw * 0.7, my + 0.1 * R, f, my + 0.11 * R)
        .Q(f - mw * 0.7, my + 0.1 * R, f - mw * 0.86, my + 1)
        .Z();
    svg.path(teeth, fill(Rgb{255, 255, 255}));
    svg.ellipse(f + 0.02 * R, my + 0.19 * R, mw * 0.45, 0.05 * R, fill(Rgb::hex(0xe5707a)));
    // The outline comes last because the teeth and the pink ellipse would otherwise paint over its
    // inner half.
    svg.path(mouth, stroke(female ? pal.lips : kInk, female ? 3 : 2.5));
}

// Runs after the head so that the fringe covers the top of the skull. One branch is taken per
// look; the final one has no test and serves female type 3, relying on rigFor to have refused
// other types.
void drawFrontHair(Svg& svg, const Rig& r, const Palette& pal, const PlayerLook& look,
                   const Kit& kit) {
    const double R = r.headR;
    const Pt c = r.head;
    const double f = r.face;
    const bool female = look.gender == Gender::Female;

    if (!female && look.type == 1) {
        // Short crop with a spiky fringe.
        std::vector<Pt> cap = capTop(r);
        // Heights alternate between about 0.4 R and 0.6 R above the centre, and this zigzag makes
        // the spikes.
        append(cap, {{c.x + 0.97 * R, c.y + 0.12 * R}, {c.x + 0.86 * R, c.y - 0.28 * R},
                     {f + 0.55 * R, c.y - 0.42 * R},   {f + 0.38 * R, c.y - 0.6 * R},
                     {f + 0.22 * R, c.y - 0.4 * R},    {f + 0.02 * R, c.y - 0.62 * R},
                     {f - 0.16 * R, c.y - 0.42 * R},   {f - 0.36 * R, c.y - 0.64 * R},
                     {f - 0.56 * R, c.y - 0.48 * R},   {c.x - 0.85 * R, c.y - 0.3 * R},
                     {c.x - 0.98 * R, c.y + 0.12 * R}});
        svg.path(smoothClosed(cap, 0.8), hairStyle(svg, pal));
        shine(svg, pal, {{c.x - 0.62 * R, c.y - 0.74 * R}, {c.x - 0.22 * R, c.y - 0.93 * R},
                         {c.x + 0.16 * R, c.y - 0.96 * R}});
    } else if (!female && look.type == 2) {
        // Curly top over the forehead; the bulk of the afro is behind the head.
        svg.path(bumpy(c.x + 0.03 * R, c.y - 0.7 * R, 0.93 * R, 0.4 * R, 13, 0.6), hairStyle(svg, pal));
        // Five small arcs at x offsets from -0.6 R to 0.6 R. Even ones sit 0.98 R above the centre
        // and odd ones 1.23 R, so the upper pair falls on the mass drawn by drawBackHair.
        for (int k = 0; k < 5; ++k) {
            const double x = c.x + (-0.6 + 0.3 * k) * R;
            const double y = c.y - (0.78 + 0.25 * ((k % 2) ? 1 : 0) + 0.2) * R;
            svg.path(Path().M(x - 0.08 * R, y).A(0.09 * R, 0.09 * R, 0, false, true, x + 0.08 * R, y),
                     stroke(pal.hairLight, 2.2, 0.75));
        }
    } else if (!female && look.type == 3) {
        // Mohawk: a tall crest over shaved sides.
        std::vector<Pt> shaved = capTop(r, 0.99);
        append(shaved, {{c.x + 0.95 * R, c.y + 0.05 * R}, {c.x + 0.8 * R, c.y - 0.4 * R},
                        {f, c.y - 0.55 * R}, {c.x - 0.8 * R, c.y - 0.42 * R},
                        {c.x - 0.96 * R, c.y + 0.05 * R}});
        // A faint fill with no outline lets the skin show through, so the sides look shaved.
        svg.path(smoothClosed(shaved, 0.9), fill(pal.hair, 0.22));
        const std::vector<Pt> crest = {
            {f - 0.2 * R, c.y - 0.56 * R},  {f - 0.3 * R, c.y - 0.98 * R},
            {f - 0.5 * R, c.y - 1.38 * R},  {f - 0.16 * R, c.y - 1.15 * R},
            {f - 0.12 * R, c.y - 1.62 * R}, {f + 0.08 * R, c.y - 1.18 * R},
            {f + 0.32 * R, c.y - 1.52 * R}, {f + 0.26 * R, c.y - 1.04 * R},
            {f + 0.5 * R, c.y - 1.18 * R},  {f + 0.22 * R, c.y - 0.58 * R},
            {f, c.y - 0.5 * R}};
        Path p;
        // Straight edges keep the tips sharp. The tallest is 1.62 R up, which for R = 52 and a
        // head centre near y = 94 leaves about 10 units to the canvas top; a taller crest or head
        // could be cut off.
        p.poly(crest);
        Style st = hairStyle(svg, pal);
        // Round joins stop the thick ink line from shooting out into long points at the narrow
        // tips.
        st.join = "round";
        svg.path(p, st);
        shine(svg, pal, {{f - 0.18 * R, c.y - 0.7 * R}, {f - 0.16 * R, c.y - 1.0 * R},
                         {f - 0.12 * R, c.y - 1.35 * R}}, 3);
    } else if (female && look.type == 1) {
        // Bob with side locks framing the face.
        std::vector<Pt> bob = {{c.x - 0.84 * R, c.y + 0.72 * R}, {c.x - 1.09 * R, c.y + 0.25 * R}};
        // The arc stops 12 degrees short of level at each end, leaving room for the outline to
        // bend into the side locks. The list starts at the bottom of the left lock, so these
        // points must follow it.
        const std::vector<Pt> top = arcPoints(c.x, c.y - 0.02 * R, 1.08 * R, 1.09 * R, 192, 348, 8);
        bob.insert(bob.end(), top.begin(), top.end());
        // Goes down the outside of the right lock, back up its inner edge, across the fringe and
        // down the inside of the left lock to close the shape.
        append(bob, {{c.x + 1.07 * R, c.y + 0.25 * R}, {c.x + 0.9 * R, c.y + 0.7 * R},
                     {c.x + 0.8 * R, c.y + 0.15 * R},  {c.x + 0.72 * R, c.y - 0.3 * R},
                     {f + 0.25 * R, c.y - 0.42 * R},   {f - 0.2 * R, c.y - 0.52 * R},
                     {f - 0.52 * R, c.y - 0.38 * R},   {c.x - 0.78 * R, c.y - 0.1 * R},
                     {c.x - 0.8 * R, c.y + 0.3 * R}});
        svg.path(smoothClosed(bob, 0.9), hairStyle(svg, pal));
        shine(svg, pal, {{c.x - 0.7 * R, c.y - 0.6 * R}, {c.x - 0.3 * R, c.y - 0.9 * R},
                         {c.x + 0.15 * R, c.y - 0.97 * R}});
    } else if (female && look.type == 2) {
        // Hair pulled back into the ponytail, with a swept fringe.
        std::vector<Pt> cap = capTop(r);
        append(cap, {{c.x + 0.98 * R, c.y + 0.02 * R}, {c.x + 0.84 * R, c.y - 0.36 * R},
                     {f + 0.32 * R, c.y - 0.5 * R},    {f - 0.05 * R, c.y - 0.42 * R},
                     {f - 0.42 * R, c.y - 0.5 * R},    {c.x - 0.84 * R, c.y - 0.34 * R},
                     {c.x - 0.98 * R, c.y + 0.04 * R}});
        svg.path(smoothClosed(cap, 0.9), hairStyle(svg, pal));
        // The darker strand line and the shine lie on top of the cap, so both are stroked after it
        // is filled.
        svg.path(smoothOpen({{c.x - 0.5 * R, c.y - 0.85 * R}, {f - 0.05 * R, c.y - 0.62 * R},
                             {f + 0.35 * R, c.y - 0.5 * R}}),
                 stroke(pal.hairShade, 2.4));
        shine(svg, pal, {{c.x - 0.6 * R, c.y - 0.76 * R}, {c.x - 0.2 * R, c.y - 0.94 * R},
                         {c.x + 0.2 * R, c.y - 0.96 * R}});
    } else {
        // Braids and a sporty headband.
        for (int side : {-1, 1}) {
            // The braids end 1.42 R below the head centre, past the shoulder line. They belong in
            // this front layer because the arms and shirt would cover them in the back one.
            braid(svg, pal, kit, {c.x + side * 0.93 * R, c.y + 0.36 * R},
                  {c.x + side * 1.02 * R, c.y + 1.42 * R}, 0.13 * R);
        }
        std::vector<Pt> cap = capTop(r);
        append(cap, {{c.x + 0.98 * R, c.y + 0.1 * R}, {c.x + 0.84 * R, c.y - 0.4 * R},
                     {f + 0.12 * R, c.y - 0.58 * R},   {f - 0.06 * R, c.y - 0.5 * R},
                     {f - 0.22 * R, c.y - 0.6 * R},    {c.x - 0.84 * R, c.y - 0.42 * R},
                     {c.x - 0.98 * R, c.y + 0.1 * R}});
        svg.path(smoothClosed(cap, 0.9), hairStyle(svg, pal));
        Path band;
        band.M(c.x - 1.0 * R, c.y - 0.34 * R).Q(c.x + 0.02 * R, c.y - 1.08 * R, c.x + 1.0 * R, c.y - 0.36 * R);
        // Three strokes of one curve, widest first. With R = 52 they are about 15.8, 8.8 and 2.6
        // wide, giving an ink edge, the accent band and a thin trim stripe along its middle.
        svg.path(band, stroke(kInk, 0.17 * R + 2 * kLine));
        svg.path(band, stroke(kit.accent, 0.17 * R));
        svg.path(band, stroke(kit.trim, 0.05 * R));
        shine(svg, pal, {{c.x - 0.5 * R, c.y - 0.88 * R}, {c.x - 0.15 * R, c.y - 0.98 * R},
                         {c.x + 0.2 * R, c.y - 0.99 * R}});
    }
}

}  // namespace artgen::player
