// Internals of the player generator: one rig (proportions and joint
// positions) and one palette per look, shared by the body and head drawers.
#pragma once

#include "art.hpp"
#include "shapes.hpp"

namespace artgen::player {

constexpr double kWidth = 256;
constexpr double kHeight = 320;
constexpr double kGround = 318;  // soles rest here; the outline just reaches the edge
constexpr double kLine = 3.5;    // outline weight for the whole character

struct Palette {
    Rgb skin, skinShade, skinLight, blush;
    Rgb hair, hairShade, hairLight;
    Rgb iris;
    Rgb lips;
    Rgb boot, bootStripe;
};

struct Rig {
    double cx = kWidth / 2;
    // head
    double headR = 56;
    Pt head;      // centre of the skull
    double face;  // x of the face's centre line, nudged right for the three-quarter turn
    // torso
    double shoulderY, shoulderHalf, waistHalf, shirtBottom;
    double neckHalf;
    // legs
    double waistY, hemY, ankleY;
    double legT;
    Pt hipL, hipR, ankleL, ankleR;
    // arms
    double armT;
    Pt shoulderL, shoulderR, elbowL, elbowR, handL, handR;
};

Palette paletteFor(const PlayerLook& look);
Rig rigFor(const PlayerLook& look);

void drawBackHair(Svg& svg, const Rig& rig, const Palette& pal, const PlayerLook& look,
                  const Kit& kit);
void drawHead(Svg& svg, const Rig& rig, const Palette& pal, const PlayerLook& look);
void drawFrontHair(Svg& svg, const Rig& rig, const Palette& pal, const PlayerLook& look,
                   const Kit& kit);

// A shape filled with a left-lit horizontal gradient between x0 and x1.
std::string sideLit(Svg& svg, Rgb base, double x0, double x1, double strength = 1.0);

}  // namespace artgen::player
