#pragma once
/// What the physics layer's own files share (the world in physics.cpp, the body
/// in physics_body.cpp, the collider in physics_collider.cpp) and nothing else
/// includes: conversions to and from Box2D, and the value checks that keep every
/// setting inside what Box2D accepts (physics_checks.cpp).
#include <box2d/box2d.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics.h"

namespace kick {
namespace physics_internal {

constexpr float kDegPerRad = 57.29577951308232f;

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

inline Collider* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

std::string Num(double v);
std::string Num(Vec2 v);

// False for NaN as well.
inline bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }
inline bool WithinBox(Vec2 v, float limit) { return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit; }

using Problem = std::optional<PhysicsProblem>;

Problem Range(const char* field, float v, float lo, float hi, const char* unit = "");

std::string Describe(const char* kind, const GameObject* o);

[[noreturn]] void Refuse(const char* kind, const GameObject* o, const PhysicsProblem& p);

std::string OutsideWorld(Vec3 p, float rotation);

bool ValidPose(Vec3 p, float rotation);

/// Whether b2PolygonShape::Set takes these points, with a margin (see the definition).
Problem PolygonProblem(const Vec2* pts, std::size_t n, float minSpacing, float minArea);

// --- setting checks ---------------------------------------------------------

Problem CheckShape(ColliderShape s);
Problem CheckSize(Vec2 size);
Problem CheckRadius(float r);
Problem CheckOffset(Vec2 offset);
Problem CheckPoints(const std::vector<Vec2>& pts, ColliderShape shape);
Problem CheckLayer(int layer);
Problem CheckType(BodyType t);
Problem CheckMass(float m);
Problem CheckGravityScale(float g);

}  // namespace physics_internal
}  // namespace kick
