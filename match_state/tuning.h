#pragma once
/// The match's fixed numbers: spots, times, jump speeds and forces. The scene
/// holds what is tuned by playing (masses, speeds, zones, delays); these are
/// the rules' own constants, named once here so that the code that uses them
/// and the tests that check them read the same values. Positions and velocities
/// are in scene units, forces are added for one physics step, times in seconds.
#include "platform/math.h"

namespace kick::tuning {

// The match controller's clock and kickoff.
inline constexpr float kMatchSeconds = 90;
/// From a counted goal to the kickoff, and from the final whistle to "EndGame".
inline constexpr float kGoalPause = 3;
inline constexpr float kEndDelay = 3;
inline constexpr Vec3 kBallSpot{0, 2.35f, 0};
inline constexpr Vec3 kAISpot{6.51f, -2.264093f, 0};
inline constexpr Vec3 kPlayerSpot{-6.51f, -2.264093f, 0};
/// The push the ball gets at the kickoff after the person scored: up and back
/// towards the person's half, so the computer does not get the ball straight away.
inline constexpr Vec2 kKickoffPush{-100, 200};

/// Radius of each character's ground test around the point at its feet.
inline constexpr float kGroundTestRadius = 0.2f;

// The person's character.
inline constexpr float kPlayerJumpSpeed = 16.7f;
inline constexpr Vec2 kPlayerShotForce{500, 550};
/// The person's push on the computer: to the right and up.
inline constexpr Vec2 kPlayerPushForce{20000, 20000};

// The computer's character.
/// Its kickoff line: while the ball is in the person's half it walks right up to here.
inline constexpr float kKickoffLine = kAISpot.x;
/// It chases a ball on its left only while the ball is this low.
inline constexpr float kChaseHeight = -0.5f;
inline constexpr float kAIJumpSpeed = 14;
inline constexpr Vec2 kAIShotForce{-500, 300};
/// The computer's push zone throws the person to the left and up.
inline constexpr Vec2 kThrowForce{-20000, 20000};

// The sensors by the characters.
/// Almost straight up, out from behind the opponent.
inline constexpr Vec2 kBehindAIForce{-10, 1000};
inline constexpr Vec2 kHeadAIForce{100, 50};
inline constexpr Vec2 kHeaderForce{1000, 500};

}  // namespace kick::tuning
