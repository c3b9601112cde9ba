#pragma once
/// Where the joints of a player sprite lie, shared by the art tool (which draws
/// each skin whole and again as parts: arms, legs, body, shirt number) and the
/// match's animation (which turns the parts about those joints). Both read the
/// proportions from here, so a part always meets its joint.
///
/// Coordinates are the sprite's canvas pixels: 256 x 320, x to the right, y
/// down, the soles on y = 318. The match draws the sprite 1.28 x 1.6 units, so
/// one canvas pixel is 0.005 units.
namespace kick::skinrig {

constexpr double kCanvasW = 256;
constexpr double kCanvasH = 320;
constexpr double kAnkleY = 318 - 19;
constexpr double kCentreX = kCanvasW / 2;

/// Proportions of one of the three builds (slim, stocky, tall), for a gender.
struct Build {
  double shoulderHalf, waistHalf, legLen, torsoLen, armT, legT, headR, hipHalf;
};

constexpr Build BuildOf(bool female, int type) {
  constexpr Build builds[3] = {
      {44, 33, 44, 58, 14, 16, 55, 16},
      {52, 42, 38, 58, 18, 21, 56, 19},
      {45, 33, 58, 64, 15, 17, 52, 16},
  };
  Build b = builds[type >= 1 && type <= 3 ? type - 1 : 0];
  if (female) {
    b.shoulderHalf -= 5;
    b.waistHalf -= 3;
    b.armT -= 2;
    b.legT -= 1;
    b.hipHalf += 1;
  }
  return b;
}

struct Point {
  double x = 0, y = 0;
};

/// The joints the parts turn about, and the lines the torso is drawn between.
struct Joints {
  double hemY, waistY, shirtBottom, shoulderY;
  Point hipBack, hipFront;            // the left (far) and the right (near) hip
  Point shoulderBack, shoulderFront;  // the same for the shoulders
};

constexpr Joints JointsOf(bool female, int type) {
  const Build b = BuildOf(female, type);
  Joints j{};
  j.hemY = kAnkleY - b.legLen;
  j.waistY = j.hemY - 34;
  j.shirtBottom = j.waistY + 9;
  j.shoulderY = j.shirtBottom - b.torsoLen;
  j.hipBack = {kCentreX - b.hipHalf, j.waistY + 14};
  j.hipFront = {kCentreX + b.hipHalf, j.waistY + 14};
  j.shoulderBack = {kCentreX - b.shoulderHalf + b.armT * 0.55, j.shoulderY + b.armT * 0.7};
  j.shoulderFront = {kCentreX + b.shoulderHalf - b.armT * 0.55, j.shoulderY + b.armT * 0.7};
  return j;
}

/// A part's picture: a box of the canvas, placed relative to its joint. Every
/// build's part of a kind has the same box size, so each kind is drawn at one
/// size in the match.
struct PartBox {
  double w, h;
  double left, top;  // the box's top left corner minus the joint
};

constexpr PartBox kLegBox{80, 116, -34, -16};
constexpr PartBox kArmBox{72, 100, -36, -26};
/// The body (head, hair, torso, shorts) is cut from the canvas' top left.
constexpr PartBox kBodyBox{256, 272, 0, 0};
/// The shirt number is placed from the canvas' centre line and the shoulders.
constexpr PartBox kNumberBox{44, 34, -21, 19};

/// Where the shirt number is written inside the canvas (the art tool's text box).
constexpr double kNumberTextW = 38, kNumberTextH = 28;
constexpr double kNumberTextLeft = -18, kNumberTextTop = 22;

}  // namespace kick::skinrig
