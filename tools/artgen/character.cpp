// Full-body player sprites. One rig and palette per look; the body is drawn
// back to front: hair behind the head, arms and sleeves, legs and boots,
// shorts, shirt, then the head and the hair in front of it.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "appearance/skin_rig.h"
#include "character.hpp"
#include "font.hpp"

namespace artgen::player {
namespace {

struct SkinTone {
    Rgb base, shade, light, blush, lips;
};

// Throws for a skin outside 1 to 3. paletteFor calls it before the other colour lookups, which
// index their tables by skin without a check.
SkinTone toneFor(int skin) {
    switch (skin) {
        case 1:
            return {Rgb::hex(0xf7d2b4), Rgb::hex(0xd9a27f), Rgb::hex(0xfff0e3), Rgb::hex(0xf08f8f),
                    Rgb::hex(0xdc6a78)};
        case 2:
            return {Rgb::hex(0xc68a5a), Rgb::hex(0x9a6034), Rgb::hex(0xe3b286), Rgb::hex(0xd46d62),
                    Rgb::hex(0xae4f55)};
        case 3:
            return {Rgb::hex(0x7b4a2d), Rgb::hex(0x55301a), Rgb::hex(0xa06c48), Rgb::hex(0xa24a3c),
                    Rgb::hex(0x7e3436)};
        default:
            throw std::runtime_error("skin colour must be 1, 2 or 3");
    }
}

// Rows go by skin and columns by type, both counted from 1: skin 2 with type 3 reads table[1][2],
// which is 0x5a331a. Both values must already be in range.
Rgb hairFor(const PlayerLook& look) {
    static const Rgb table[3][3] = {
        {Rgb::hex(0xe2b24c), Rgb::hex(0x8a5428), Rgb::hex(0xc0552a)},
        {Rgb::hex(0x3d2515), Rgb::hex(0x2b1a10), Rgb::hex(0x5a331a)},
        {Rgb::hex(0x211713), Rgb::hex(0x1a120e), Rgb::hex(0x2b1e17)},
    };
    Rgb h = table[look.skin - 1][look.type - 1];
    if (look.gender == Gender::Female && look.skin == 1 && look.type == 2) {
        h = Rgb::hex(0x6e3b1e);  // chestnut, so the two light-skinned brunettes differ
    }
    return h;
}

// Eye colour varies by type only for skin 1; the other two skins have one colour each.
Rgb irisFor(const PlayerLook& look) {
    if (look.skin == 1) {
        static const Rgb light[3] = {Rgb::hex(0x3d7fd8), Rgb::hex(0x3f9a5c), Rgb::hex(0x8a5a2b)};
        return light[look.type - 1];
    }
    return look.skin == 2 ? Rgb::hex(0x5e3a1a) : Rgb::hex(0x3b2314);
}

}  // namespace

// Adds a gradient to the drawing and returns the paint that refers to it. The span is in picture
// units because limbs are stroked lines, whose bounding box ignores the stroke width and can be
// almost flat. The base colour sits at 42 percent, so with x0 at 100 and x1 at 200 it falls on 142
// and the shaded side is the wider one. Strength scales both ends: 1.1 lightens by 0.308 and
// darkens by 0.275.
std::string sideLit(Svg& svg, Rgb base, double x0, double x1, double strength) {
    return svg.linear(x0, 0, x1, 0,
                      {{0, base.lighter(0.28 * strength)},
                       {0.42, base},
                       {1, base.darker(0.25 * strength)}},
                      Units::User);
}

// Checks the skin through toneFor but indexes by type unchecked, so call rigFor for the same look
// first, as playerSkin and playerPart do.
Palette paletteFor(const PlayerLook& look) {
    const SkinTone t = toneFor(look.skin);
    Palette p;
    p.skin = t.base;
    p.skinShade = t.shade;
    p.skinLight = t.light;
    p.blush = t.blush;
    // Only female looks use the tone's lip colour; male lips are a slightly darker skin shade.
    p.lips = look.gender == Gender::Female ? t.lips : t.shade.darker(0.15);
    p.hair = hairFor(look);
    p.hairShade = p.hair.darker(0.35);
    p.hairLight = p.hair.lighter(look.skin == 1 ? 0.35 : 0.22);
    p.iris = irisFor(look);
    static const Rgb boots[3] = {Rgb::hex(0x23263a), Rgb::hex(0xff7a1c), Rgb::hex(0x19c3dc)};
    static const Rgb stripes[3] = {Rgb::hex(0xffffff), Rgb::hex(0x23263a), Rgb::hex(0xffffff)};
    p.boot = boots[look.type - 1];
    p.bootStripe = stripes[look.type - 1];
    return p;
}

// Rejects a type outside 1 to 3 and never reads the skin, so the three skins share one set of
// proportions. Shoulders and hips are taken from the shared joints, with back as L and front as R.
// Ankles, elbows and hands are worked out here from those and the build.
Rig rigFor(const PlayerLook& look) {
    if (look.type < 1 || look.type > 3) {
        throw std::runtime_error("player type must be 1, 2 or 3");
    }
    // The proportions and joints come from the rig the match animates with.
    const kick::skinrig::Build b = kick::skinrig::BuildOf(look.gender == Gender::Female, look.type);
    const kick::skinrig::Joints j = kick::skinrig::JointsOf(look.gender == Gender::Female, look.type);
    Rig r;
    r.headR = b.headR;
    r.shoulderHalf = b.shoulderHalf;
    r.waistHalf = b.waistHalf;
    r.armT = b.armT;
    r.legT = b.legT;
    r.ankleY = kick::skinrig::kAnkleY;
    r.hemY = j.hemY;
    r.waistY = j.waistY;
    r.shirtBottom = j.shirtBottom;
    r.shoulderY = j.shoulderY;
    r.neckHalf = 0.21 * b.headR;
    // With a headR of 50 the centre lies 7 + 49 = 56 above the shoulder line, so a circle of that
    // radius ends 6 above it. A bigger head therefore moves up instead of sinking into the shirt.
    r.head = {r.cx - 1, r.shoulderY - 7 - 0.98 * b.headR};
    r.face = r.head.x + 0.1 * b.headR;

    r.hipL = {j.hipBack.x, j.hipBack.y};
    r.hipR = {j.hipFront.x, j.hipFront.y};
    // The stance is uneven on purpose of the offsets: with a hipHalf of 14 and cx at 128, the
    // ankles stand at 108 and 151.
    r.ankleL = {r.cx - b.hipHalf - 6, r.ankleY};
    r.ankleR = {r.cx + b.hipHalf + 9, r.ankleY};

    r.shoulderL = {j.shoulderBack.x, j.shoulderBack.y};
    r.shoulderR = {j.shoulderFront.x, j.shoulderFront.y};
    // Thicker arms push the elbows further out. For an armT of 20 the left elbow is 10 to the left
    // of its shoulder and the right one 11 to the right.
    r.elbowL = r.shoulderL + Pt{-7 - 0.15 * b.armT, 30};
    r.handL = r.elbowL + Pt{1, 27};
    r.elbowR = r.shoulderR + Pt{8 + 0.15 * b.armT, 28};
    r.handR = r.elbowR + Pt{6, 25};
    return r;
}

namespace {

// Takes shoulder, elbow and hand. The limb is one bent line stroked twice, first in ink and then
// in skin, so the outline is simply what the narrower stroke leaves showing: an armT of 20 lies on
// a 27 wide ink line. Fist and sleeve go on top, in that order.
void drawArm(Svg& svg, const Rig& r, const Palette& pal, const Kit& kit, Pt s, Pt e, Pt h) {
    Path arm;
    arm.M(s).L(e).L(h);
    svg.path(arm, stroke(kInk, r.armT + 2 * kLine));
    // The padding of one arm width at each end keeps the gradient from shrinking to nothing when
    // shoulder and hand share an x.
    const double x0 = std::min(s.x, h.x) - r.armT;
    const double x1 = std::max(s.x, h.x) + r.armT;
    svg.path(arm, stroke(sideLit(svg, pal.skin, x0, x1), r.armT));
    // Fist
    const double fr = r.armT * 0.62;
    // At 0.62 of the arm's thickness the radius exceeds half the arm, 12.4 against 10 for an armT
    // of 20, so the fist bulges out and hides the end of the line.
    svg.circle(h.x, h.y + 1, fr, fillStroke(sideLit(svg, pal.skin, h.x - fr, h.x + fr), kInk.str(), kLine));
    svg.path(Path().M(h.x - fr * 0.5, h.y - fr * 0.15).Q(h.x, h.y + fr * 0.25, h.x + fr * 0.5, h.y - fr * 0.1),
             stroke(pal.skinShade, 2));

    // Short sleeve over the upper arm, ending in a trim cuff.
    const Pt dir = normalized(e - s);
    const double sleeveW = r.armT + 9;
    // The sleeve starts 8 before the shoulder and stops 21 past it. Only the far end of the ink
    // stroke runs kLine further than the cloth, which draws the hem line and leaves the shoulder
    // end open to the shirt. Butt caps keep these lengths exact.
    const Pt from = s - dir * 8;
    const Pt to = s + dir * 21;
    Style outer = stroke(kInk, sleeveW + 2 * kLine);
    outer.cap = "butt";
    svg.path(Path().M(from).L(to + dir * kLine), outer);
    Style cloth = stroke(sideLit(svg, kit.shirt, s.x - sleeveW, s.x + sleeveW), sleeveW);
    cloth.cap = "butt";
    svg.path(Path().M(from).L(to), cloth);
    Style cuff = stroke(kit.trim, sleeveW);
    cuff.cap = "butt";
    svg.path(Path().M(to - dir * 5).L(to), cuff);
}

// The leg is a straight line, and points on it are found by turning a height into a fraction of
// the way from hip to ankle. Hip and ankle must therefore differ in y. With the hip at 200, the
// hem at 230 and the ankle at 290, the crease sits at 239, or 39 / 90 = 0.433 of the way, just
// clear of the shorts.
void drawLeg(Svg& svg, const Rig& r, const Palette& pal, const Kit& kit, Pt hip, Pt ankle) {
    Path leg;
    leg.M(hip).L(ankle);
    svg.path(leg, stroke(kInk, r.legT + 2 * kLine));
    svg.path(leg, stroke(sideLit(svg, pal.skin, hip.x - r.legT, ankle.x + r.legT), r.legT));
    // Knee crease
    const Pt knee = lerp(hip, ankle, (r.hemY + 9 - hip.y) / (ankle.y - hip.y));
    svg.path(Path().M(knee.x - r.legT * 0.25, knee.y).Q(knee.x, knee.y + 3, knee.x + r.legT * 0.25, knee.y),
             stroke(pal.skinShade, 1.8));

    // Sock up to just under the knee, over the shin pad.
    const double topT = (r.hemY + (r.ankleY - r.hemY) * 0.42 - hip.y) / (ankle.y - hip.y);
    const Pt top = lerp(hip, ankle, topT);
    const Pt dir = normalized(ankle - hip);
    const double sockW = r.legT + 3;
    Style outer = stroke(kInk, sockW + 2 * kLine);
    outer.cap = "butt";
    // The sock runs 6 past the ankle and ends flat; the boot has to be drawn afterwards to cover
    // that end.
    svg.path(Path().M(top - dir * kLine).L(ankle + dir * 6), outer);
    Style sock = stroke(sideLit(svg, kit.socks, top.x - sockW, top.x + sockW), sockW);
    sock.cap = "butt";
    svg.path(Path().M(top).L(ankle + dir * 6), sock);
    Style band = stroke(kit.sockBand, sockW);
    band.cap = "butt";
    svg.path(Path().M(top + dir * 3).L(top + dir * 7), band);
}

// Both boots point to the right. Width follows the leg: for a legT of 20 and an ankle at x 100,
// heel is 86 and toe 125. The sole is tied to kGround and not to the ankle, and half the outline
// takes it to 319.75, still within the 320 high canvas.
void drawBoot(Svg& svg, const Rig& r, const Palette& pal, Pt ankle) {
    const double heel = ankle.x - r.legT / 2 - 4;
    const double toe = ankle.x + r.legT / 2 + 15;
    const double top = ankle.y - 2;
    Path boot;
    boot.M(heel + 1, top)
        .L(heel - 1, kGround - 7)
        .Q(heel - 1, kGround, heel + 6, kGround)
        .L(toe - 3, kGround)
        .Q(toe + 5, kGround, toe + 4, kGround - 6)
        .Q(toe + 2, ankle.y + 7, ankle.x + r.legT / 2 + 2, top)
        .Z();
    const std::string leather = svg.linear(0, 0, 0, 1,
                                           {{0, pal.boot.lighter(0.35)},
                                            {0.5, pal.boot},
                                            {1, pal.boot.darker(0.3)}});
    svg.path(boot, fillStroke(leather, kInk.str(), kLine));
    // Sole and studs
    svg.path(Path().M(heel + 1, kGround - 3.5).L(toe + 2, kGround - 3.5), stroke(kInk, 3));
    svg.path(Path().M(heel + 3, kGround - 10).Q(ankle.x + 4, kGround - 6, toe - 2, top + 8),
             stroke(pal.bootStripe, 3.2));
    svg.ellipse(toe - 3, kGround - 11, 4, 2.2, fill(Rgb{255, 255, 255}, 0.45));
}

void drawShorts(Svg& svg, const Rig& r, const Kit& kit) {
    const double cx = r.cx;
    const double wh = r.waistHalf;
    Path p;
    // Runs clockwise from the left of the waist. Between the legs the edge climbs from 1 above the
    // hem to 11 above it, which forms the notch that separates them.
    p.M(cx - wh - 1, r.waistY)
        .L(cx + wh + 1, r.waistY)
        .L(cx + wh + 8, r.hemY)
        .Q(cx + wh * 0.5, r.hemY + 4, cx + 3, r.hemY - 1)
        .L(cx + 1, r.hemY - 11)
        .L(cx - 2, r.hemY - 1)
        .Q(cx - wh * 0.5, r.hemY + 4, cx - wh - 8, r.hemY)
        .Z();
    svg.path(p, fillStroke(sideLit(svg, kit.shorts, cx - wh - 8, cx + wh + 8), kInk.str(), kLine));
    for (int side : {-1, 1}) {
        // Butt ends stop the stripe 2 below the waist and 1.5 above the hem. Round caps would add
        // 2.25 at each end and spill over both edges.
        Style st = stroke(kit.shortsTrim, 4.5);
        st.cap = "butt";
        svg.path(Path().M(cx + side * (wh + 1.5), r.waistY + 2).L(cx + side * (wh + 6.5), r.hemY - 1.5), st);
    }
}

// The shirt number on its own, so that a character drawn facing the other way
// can have its body mirrored and its number still read the right way.
void drawNumber(Svg& svg, const Rig& r, const Kit& kit, const PlayerLook& look) {
    namespace rig = kick::skinrig;
    // The first row is male and the second female, indexed by type, so a female type 2 wears 6.
    // Skin plays no part.
    static const char* numbers[2][3] = {{"7", "4", "9"}, {"10", "6", "11"}};
    const char* shirtNumber = numbers[look.gender == Gender::Female ? 1 : 0][look.type - 1];
    TextStyle ts;
    ts.fill = kit.number.str();
    ts.outline = kit.shirt.darker(0.55);
    ts.outline_width = 0.7;
    ts.depth = 0;
    ts.tracking = 0.6;
    // The text is scaled to fit a fixed box, so 10 and 11 stay within the same area as a single
    // digit. The box is placed from cx and shoulderY, the same point playerPart uses as the
    // number's joint; the two must move together.
    drawText(svg, shirtNumber, r.cx + rig::kNumberTextLeft, r.shoulderY + rig::kNumberTextTop, rig::kNumberTextW,
             rig::kNumberTextH, ts);
}

// Draws the neck first and the shirt over its lower end. The number is optional because the rig
// keeps it as a separate part.
void drawTorso(Svg& svg, const Rig& r, const Palette& pal, const Kit& kit, const PlayerLook& look,
               bool withNumber) {
    const double cx = r.cx;
    const double sy = r.shoulderY;
    const double sh = r.shoulderHalf;
    const double wh = r.waistHalf;
    const double bot = r.shirtBottom;
    const double nh = r.neckHalf;

    // Neck, in the shade of the chin.
    const double neckTop = r.head.y + 0.55 * r.headR;
    // The neck starts inside the head and ends 8 below the shoulder line, so that head and shirt
    // hide its ends. With a headR of 50 and shoulders at 200, it runs from 171.5 to 208.
    svg.rect(cx - nh, neckTop, 2 * nh, sy + 8 - neckTop, fillStroke(pal.skinShade, kInk, kLine));
    svg.rect(cx - nh + kLine / 2, neckTop, nh * 0.8, sy + 6 - neckTop, fill(pal.skin, 0.7));

    Path body;
    // Goes down the left side, along the hem and up the right, then closes with the neckline. That
    // last curve is the collar's curve in reverse, so change both together or the trim will leave
    // the edge of the shirt. Its control point is at sy + 12, but the curve itself dips only to sy
    // + 4.5.
    body.M(cx - nh - 3, sy - 3)
        .Q(cx - sh + 3, sy - 3, cx - sh, sy + 13)
        .L(cx - sh + 7, sy + 34)
        .Q(cx - wh - 5, bot - 22, cx - wh, bot)
        .Q(cx, bot + 6, cx + wh, bot)
        .Q(cx + wh + 5, bot - 22, cx + sh - 7, sy + 34)
        .L(cx + sh, sy + 13)
        .Q(cx + sh - 3, sy - 3, cx + nh + 3, sy - 3)
        .Q(cx + 2, sy + 12, cx - nh - 3, sy - 3)
        .Z();
    svg.path(body, fillStroke(sideLit(svg, kit.shirt, cx - sh, cx + sh, 1.1), kInk.str(), kLine));

    // Shadow the head casts on the chest, and a couple of folds.
    svg.ellipse(cx + 4, sy + 9, nh * 1.9, 7, fill(kit.shirt.darker(0.45), 0.28));
    const Rgb fold = kit.shirt.darker(0.28);
    svg.path(Path().M(cx - wh + 4, bot - 12).Q(cx - wh + 12, bot - 8, cx - wh + 16, bot - 2), stroke(fold, 2));
    svg.path(Path().M(cx + wh - 3, bot - 16).Q(cx + wh - 10, bot - 9, cx + wh - 12, bot - 1), stroke(fold, 2));

    // Shoulder flashes in the accent colour.
    for (int side : {-1, 1}) {
        Style st = stroke(kit.accent, 4);
        svg.path(Path().M(cx + side * (nh + 6), sy - 1).Q(cx + side * (sh - 8), sy - 1.5, cx + side * (sh - 2.5), sy + 10), st);
    }

    // Collar
    Path collar;
    collar.M(cx - nh - 3, sy - 3).Q(cx + 2, sy + 12, cx + nh + 3, sy - 3);
    // The ink is 10 wide under a 6 wide trim, which leaves a 2 wide line on each side, finer than
    // kLine.
    svg.path(collar, stroke(kInk, 6 + 2 * 2));
    svg.path(collar, stroke(kit.trim, 6));

    // Crest on the left breast, number below the collar.
    const double crX = cx + sh * 0.45;
    const double crY = sy + 17;
    Path crest;
    crest.M(crX - 6, crY - 6).H(crX + 6).V(crY + 1).Q(crX + 6, crY + 6, crX, crY + 9).Q(crX - 6, crY + 6, crX - 6, crY + 1).Z();
    svg.path(crest, fillStroke(kit.accent, kit.trim, 1.6));
    // The thin ink line runs along the middle of the 1.6 wide trim line, leaving 0.4 of trim on
    // either side.
    svg.path(crest, stroke(kInk, 0.8));

    if (withNumber) {
        drawNumber(svg, r, kit, look);
    }
}

}  // namespace
}  // namespace artgen::player

namespace artgen {

// Later calls paint over earlier ones, so this order is what hides limb ends, neck and waist. The
// skin test here and the type test in rigFor together keep paletteFor's table lookups in range.
Svg playerSkin(const TeamInfo& team, const PlayerLook& look) {
    using namespace player;
    if (look.skin < 1 || look.skin > 3) {
        throw std::runtime_error("skin colour must be 1, 2 or 3");
    }
    const Rig r = rigFor(look);
    const Palette pal = paletteFor(look);
    const Kit& kit = team.kit;
    Svg svg(kWidth, kHeight);

    drawBackHair(svg, r, pal, look, kit);
    drawArm(svg, r, pal, kit, r.shoulderL, r.elbowL, r.handL);
    drawArm(svg, r, pal, kit, r.shoulderR, r.elbowR, r.handR);
    drawLeg(svg, r, pal, kit, r.hipL, r.ankleL);
    drawLeg(svg, r, pal, kit, r.hipR, r.ankleR);
    drawBoot(svg, r, pal, r.ankleL);
    drawBoot(svg, r, pal, r.ankleR);
    drawShorts(svg, r, kit);
    drawTorso(svg, r, pal, kit, look, true);
    drawHead(svg, r, pal, look);
    drawFrontHair(svg, r, pal, look, kit);
    return svg;
}

}  // namespace artgen

namespace artgen {

// The catalogue turns these names into file names under rig/. Each value listed needs a case in
// playerPart, which throws otherwise.
std::vector<std::pair<const char*, PlayerPart>> playerParts() {
    return {{"arm_back", PlayerPart::ArmBack},  {"arm_front", PlayerPart::ArmFront},
            {"leg_back", PlayerPart::LegBack},  {"leg_front", PlayerPart::LegFront},
            {"body", PlayerPart::Body},         {"number", PlayerPart::Number}};
}

// Rig and palette are built exactly as for the whole sprite, and the same drawers run in the same
// canvas coordinates. Only the translation differs, so a change to a drawer reaches both the
// sprite and its parts.
Svg playerPart(const TeamInfo& team, const PlayerLook& look, PlayerPart part) {
    using namespace player;
    namespace rig = kick::skinrig;
    if (look.skin < 1 || look.skin > 3) {
        throw std::runtime_error("skin colour must be 1, 2 or 3");
    }
    const Rig r = rigFor(look);
    const Palette pal = paletteFor(look);
    const Kit& kit = team.kit;
    // Each part is cut from the whole sprite's canvas: the same drawing, in a
    // box placed about its joint, so the parts put back together are the sprite.
    const auto boxed = [](const rig::PartBox& box, Pt joint) {
        Svg svg(box.w, box.h);
        // With a joint at 100, 200 and a box whose left is -30 and top -20, everything shifts by
        // -70 and -180, which puts the joint at 30, 20 in the part. The group opened here stays
        // open, so each case has to close it before returning.
        svg.open("translate(" + num(-(joint.x + box.left)) + " " + num(-(joint.y + box.top)) + ")");
        return svg;
    };
    switch (part) {
        case PlayerPart::ArmBack: {
            Svg svg = boxed(rig::kArmBox, r.shoulderL);
            drawArm(svg, r, pal, kit, r.shoulderL, r.elbowL, r.handL);
            svg.close();
            return svg;
        }
        case PlayerPart::ArmFront: {
            Svg svg = boxed(rig::kArmBox, r.shoulderR);
            drawArm(svg, r, pal, kit, r.shoulderR, r.elbowR, r.handR);
            svg.close();
            return svg;
        }
        case PlayerPart::LegBack: {
            Svg svg = boxed(rig::kLegBox, r.hipL);
            drawLeg(svg, r, pal, kit, r.hipL, r.ankleL);
            // The boot belongs to the leg's picture and so moves with it.
            drawBoot(svg, r, pal, r.ankleL);
            svg.close();
            return svg;
        }
        case PlayerPart::LegFront: {
            Svg svg = boxed(rig::kLegBox, r.hipR);
            drawLeg(svg, r, pal, kit, r.hipR, r.ankleR);
            drawBoot(svg, r, pal, r.ankleR);
            svg.close();
            return svg;
        }
        case PlayerPart::Body: {
            // A joint of zero means the box's left and top are plain canvas coordinates.
            Svg svg = boxed(rig::kBodyBox, {0, 0});
            drawBackHair(svg, r, pal, look, kit);
            drawShorts(svg, r, kit);
            // The number is left out here because it has its own part, which can stay unmirrored.
            drawTorso(svg, r, pal, kit, look, false);
            drawHead(svg, r, pal, look);
            drawFrontHair(svg, r, pal, look, kit);
            svg.close();
            return svg;
        }
        case PlayerPart::Number: {
            Svg svg = boxed(rig::kNumberBox, {r.cx, r.shoulderY});
            drawNumber(svg, r, kit, look);
            svg.close();
            return svg;
        }
    }
    // Each case returns, so this is reached only by a value that has no case.
    throw std::runtime_error("unknown player part");
}

}  // namespace artgen
