// The pose is a pure function of what a character did: these drive it with
// made-up signals, frame by frame, as the component would.
#include <gtest/gtest.h>

#include <algorithm>

#include "players/motion.h"

namespace kick::motion {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kLeg = 90;

struct Drive {
  State s;
  int home = 1;
  void For(float seconds, const Signals& in) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) s = Step(s, in, kFrame, home);
  }
  Pose pose() const { return PoseOf(s, kLeg); }
};

TEST(Motion, FacingFollowsTheVelocitysSignOutsideADeadZoneElseTheWayItPlays) {
  struct Case {
    float vx;
    int home, facing;
  };
  for (const Case& c : {Case{3, 1, 1}, Case{-3, 1, -1}, Case{3, -1, 1}, Case{-3, -1, -1},
                        Case{kFacingDeadZone * 0.5f, -1, -1}, Case{-kFacingDeadZone * 0.5f, 1, 1},
                        Case{0, 1, 1}, Case{0, -1, -1}, Case{kFacingDeadZone * 1.5f, -1, 1}}) {
    SCOPED_TRACE(testing::Message() << "vx " << c.vx << " home " << c.home);
    EXPECT_EQ(FacingFor(c.vx, c.home), c.facing);
    Drive r;
    r.home = c.home;
    r.For(0.1f, {.vx = c.vx});
    EXPECT_EQ(r.s.facing, c.facing);
  }
  // Thrown by a push it keeps facing its opponent, whichever way it flies.
  Drive r;
  r.For(0.2f, {.vx = -8, .vy = 3, .grounded = false, .controlled = false});
  EXPECT_EQ(r.s.facing, 1);
  EXPECT_TRUE(r.pose().staggering);
  EXPECT_LT(r.pose().lean, 0) << "a pushed character leans back";
}

TEST(Motion, AShotStartsTheKickPoseOnceAndItEnds) {
  Drive r;
  r.For(0.2f, {});
  EXPECT_FALSE(r.pose().kicking);
  r.For(kFrame, {.shots = 1});
  ASSERT_TRUE(r.pose().kicking);
  r.For(0.08f, {.shots = 1});
  EXPECT_GT(r.pose().legFront, 45) << "the kicking leg swings forwards";
  // Shot after shot while the ball rests on the foot is one kick, not a freeze
  // at its start.
  for (int shots = 2; shots < 12; ++shots) r.For(kFrame, {.shots = shots});
  EXPECT_GT(r.s.sinceShot, 0.2f);
  r.For(kKickSeconds, {.shots = 11});
  EXPECT_FALSE(r.pose().kicking);
  // The first count seen is where the character stands, not a shot.
  Drive fresh;
  fresh.For(kFrame, {.shots = 5, .headers = 3});
  EXPECT_FALSE(fresh.pose().kicking);
  EXPECT_FALSE(fresh.pose().heading);
}

TEST(Motion, AHeaderLeansTheBodyIntoTheBall) {
  Drive r;
  r.For(0.1f, {.vy = 10, .grounded = false});
  r.For(0.1f, {.vy = 8, .grounded = false, .headers = 1});
  ASSERT_TRUE(r.pose().heading);
  EXPECT_GT(r.pose().lean, 12);
  r.For(kHeaderSeconds, {.vy = 2, .grounded = false, .headers = 1});
  EXPECT_FALSE(r.pose().heading);
}

TEST(Motion, TakeOffCrouchesThenStretchesAndLandingSquashes) {
  Drive r;
  r.For(0.2f, {});
  r.For(kFrame, {.vy = 16, .grounded = false});
  EXPECT_TRUE(r.pose().takingOff);
  EXPECT_LT(r.pose().scaleY, 1) << "crouch";
  r.For(0.08f, {.vy = 14, .grounded = false});
  EXPECT_GT(r.pose().scaleY, 1) << "stretch";
  r.For(0.5f, {.vy = -5, .grounded = false});
  EXPECT_FALSE(r.pose().takingOff);
  EXPECT_FALSE(r.pose().landing);
  r.For(kFrame, {});
  ASSERT_TRUE(r.pose().landing);
  EXPECT_LT(r.pose().scaleY, 0.85f);
  EXPECT_GT(r.pose().scaleX, 1.1f);
  r.For(kLandingSeconds, {});
  EXPECT_FALSE(r.pose().landing);
  EXPECT_FLOAT_EQ(r.pose().scaleY, 1);
  // A ground test that fails for a frame or two is no jump and no landing.
  r.For(2 * kFrame, {.grounded = false});
  r.For(kFrame, {});
  EXPECT_FALSE(r.pose().landing);
  EXPECT_FALSE(r.pose().takingOff);
}

TEST(Motion, TheStrideFollowsTheSpeedAndStopsWithIt) {
  Drive slow, fast;
  slow.For(0.5f, {.vx = 2});
  fast.For(0.5f, {.vx = 5.8f});
  EXPECT_GT(fast.s.run, slow.s.run);
  float fastSwing = 0, slowSwing = 0, folded = 0;
  for (int i = 0; i < 60; ++i) {
    slow.For(kFrame, {.vx = 2});
    fast.For(kFrame, {.vx = 5.8f});
    fastSwing = std::max(fastSwing, fast.pose().legFront);
    slowSwing = std::max(slowSwing, slow.pose().legFront);
    // The stance foot stays on the ground: the hips drop as the legs part.
    EXPECT_LE(fast.pose().lift, 3.0f);
    // Only the leg swinging back folds at the knee.
    const Pose p = fast.pose();
    EXPECT_FALSE(p.foldBack > 0 && p.foldFront > 0);
    if (p.foldBack > 0) EXPECT_LT(p.legBack, 0);
    if (p.foldFront > 0) EXPECT_LT(p.legFront, 0);
    folded = std::max({folded, p.foldBack, p.foldFront});
  }
  EXPECT_GT(fastSwing, slowSwing);
  EXPECT_GT(folded, 0.1f);
  EXPECT_GT(fast.pose().lean, 0) << "leaning into the run";
  fast.For(1, {});
  EXPECT_EQ(fast.pose().legFront, 0);
  EXPECT_EQ(fast.pose().lean, 0);
}

}  // namespace
}  // namespace kick::motion
