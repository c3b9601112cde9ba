// The value checks: every setting of a body or a collider, and every shape the
// collider hands Box2D, meets these before Box2D sees it.
#include "platform/physics_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/object.h"

namespace kick {
namespace physics_internal {

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
std::string Num(Vec2 v) { return Num(v.x) + ", " + Num(v.y); }

Problem Range(const char* field, float v, float lo, float hi, const char* unit) {
  if (Within(v, lo, hi)) return std::nullopt;
  return PhysicsProblem{field, "must be " + Num(lo) + " to " + Num(hi) + unit + " (got " + Num(v) + ")"};
}

std::string Describe(const char* kind, const GameObject* o) {
  std::string s = kind;
  if (o) s += " on \"" + o->name() + "\"";
  return s;
}

[[noreturn]] void Refuse(const char* kind, const GameObject* o, const PhysicsProblem& p) {
  throw std::invalid_argument(Describe(kind, o) + ": " + p.field + ": " + p.message);
}

std::string OutsideWorld(Vec3 p, float rotation) {
  if (!std::isfinite(rotation)) return "rotation " + Num(rotation) + " is not finite";
  return "position (" + Num(p.xy()) + ") is outside the world (|x| and |y| up to " + Num(Physics::kMaxCoordinate) + ")";
}

bool ValidPose(Vec3 p, float rotation) { return Physics::IsValidPosition(p.xy()) && std::isfinite(rotation); }

/// What Box2D's b2PolygonShape::Set needs, with a margin: no two points closer
/// than `minSpacing` (it welds points under 0.0025 apart) and a convex hull of
/// at least `minArea` (it asserts on fewer than three hull points or an area
/// under 1.2e-7).
Problem PolygonProblem(const Vec2* pts, std::size_t n, float minSpacing, float minArea) {
  if (n < 3) return PhysicsProblem{"points", "lie on one line"};
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) {
      const double dx = double(pts[i].x) - pts[j].x, dy = double(pts[i].y) - pts[j].y;
      if (dx * dx + dy * dy < double(minSpacing) * minSpacing)
        return PhysicsProblem{"points[" + std::to_string(i) + "]",
                              "is within " + Num(minSpacing) + " of points[" + std::to_string(j) + "]"};
    }
  // Convex hull (monotone chain, collinear points dropped), in double.
  struct P {
    double x, y;
  };
  // Every shape has at most 8 points (Box2D's limit, checked before): on the
  // stack, since a collider is rebuilt in the middle of a match.
  constexpr std::size_t kInline = 8;
  P vInline[kInline], hullInline[2 * kInline];
  std::vector<P> vHeap, hullHeap;
  P* v = vInline;
  P* hull = hullInline;
  if (n > kInline) {
    vHeap.resize(n);
    hullHeap.resize(2 * n);
    v = vHeap.data();
    hull = hullHeap.data();
  }
  for (std::size_t i = 0; i < n; ++i) v[i] = {pts[i].x, pts[i].y};
  std::sort(v, v + n, [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], v[i]) <= 0) --k;
    hull[k++] = v[i];
  }
  for (std::size_t i = n - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], v[i]) <= 0) --k;
    hull[k++] = v[i];
  }
  const std::size_t h = k > 0 ? k - 1 : 0;
  if (h < 3) return PhysicsProblem{"points", "lie on one line"};
  // Box2D keeps only the hull: a point inside it (a concave outline) would
  // collide as a shape other than the one drawn. The points are a set, so
  // their order does not matter.
  if (h < n) {
    for (std::size_t i = 0; i < n; ++i) {
      bool onHull = false;
      for (std::size_t j = 0; j < h && !onHull; ++j) onHull = hull[j].x == pts[i].x && hull[j].y == pts[i].y;
      if (!onHull)
        return PhysicsProblem{"points[" + std::to_string(i) + "]",
                              "lies inside the outline of the others; a polygon is convex"};
    }
  }
  double area = 0;
  for (std::size_t i = 0; i < h; ++i) area += cross(hull[0], hull[i], hull[(i + 1) % h]);
  area *= 0.5;
  if (!(area >= minArea))
    return PhysicsProblem{"points", "make too thin a polygon (area " + Num(area) + ", at least " + Num(minArea) + ")"};
  return std::nullopt;
}

// --- setting checks ---------------------------------------------------------

Problem CheckShape(ColliderShape s) {
  switch (s) {
    case ColliderShape::Box:
    case ColliderShape::Circle:
    case ColliderShape::Polygon:
    case ColliderShape::Capsule: return std::nullopt;
  }
  return PhysicsProblem{"shape", "is not box, circle, polygon or capsule"};
}

Problem CheckSize(Vec2 size) {
  if (Within(size.x, Collider::kMinSize, Collider::kMaxSize) && Within(size.y, Collider::kMinSize, Collider::kMaxSize))
    return std::nullopt;
  return PhysicsProblem{"size", "sides must be " + Num(Collider::kMinSize) + " to " + Num(Collider::kMaxSize) +
                                    " (got " + Num(size) + ")"};
}

Problem CheckRadius(float r) { return Range("radius", r, Collider::kMinSize / 2, Collider::kMaxSize / 2); }

Problem CheckOffset(Vec2 offset) {
  if (WithinBox(offset, Collider::kMaxSize)) return std::nullopt;
  return PhysicsProblem{"offset",
                        "must be within " + Num(Collider::kMaxSize) + " of the object (got " + Num(offset) + ")"};
}

Problem CheckPoints(const std::vector<Vec2>& pts, ColliderShape shape) {
  if (pts.empty() && shape != ColliderShape::Polygon) return std::nullopt;
  if (pts.size() < 3 || pts.size() > static_cast<std::size_t>(Collider::kMaxPolygonPoints))
    return PhysicsProblem{"points", "a polygon has 3 to " + std::to_string(Collider::kMaxPolygonPoints) +
                                        " points (got " + std::to_string(pts.size()) + ")"};
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (!WithinBox(pts[i], Collider::kMaxSize))
      return PhysicsProblem{"points[" + std::to_string(i) + "]",
                            "must be within " + Num(Collider::kMaxSize) + " of the object (got " + Num(pts[i]) + ")"};
  return PolygonProblem(pts.data(), pts.size(), Collider::kMinSize, Collider::kMinPolygonArea);
}

Problem CheckLayer(int layer) {
  if (layer >= 0 && layer <= 15) return std::nullopt;
  return PhysicsProblem{"layer", "layers are 0..15 (got " + std::to_string(layer) + ")"};
}

Problem CheckType(BodyType t) {
  switch (t) {
    case BodyType::Static:
    case BodyType::Kinematic:
    case BodyType::Dynamic: return std::nullopt;
  }
  return PhysicsProblem{"type", "is not dynamic, kinematic or static"};
}

Problem CheckMass(float m) {
  if (m <= 0 || Within(m, Body::kMinMass, Body::kMaxMass)) return std::nullopt;  // NaN fails both
  return PhysicsProblem{"mass", "must be " + Num(Body::kMinMass) + " to " + Num(Body::kMaxMass) +
                                    " kg, or 0 for the colliders' densities (got " + Num(m) + ")"};
}

Problem CheckGravityScale(float g) {
  return Range("gravityScale", g, -Body::kMaxGravityScale, Body::kMaxGravityScale);
}

}  // namespace physics_internal
}  // namespace kick
