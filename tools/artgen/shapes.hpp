// Geometry helpers shared by the drawings: smooth outlines through points,
// arcs sampled as points, and clipping of straight lines to convex shapes
// (the rasteriser has no clip paths, so net meshes are cut by hand).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "svg.hpp"

namespace artgen {

inline Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
inline Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline Pt operator*(Pt a, double s) { return {a.x * s, a.y * s}; }
Pt lerp(Pt a, Pt b, double t);
double length(Pt a);
Pt normalized(Pt a);
Pt perp(Pt a);  // rotated +90 degrees (towards screen-down for a rightward vector)

// A smooth curve through every point (Catmull-Rom turned into cubics).
Path smoothClosed(const std::vector<Pt>& pts, double tension = 1.0);
Path smoothOpen(const std::vector<Pt>& pts, double tension = 1.0);

// Points along an ellipse from a0 to a1 (degrees, screen orientation:
// 0 = right, 90 = down), both ends included.
std::vector<Pt> arcPoints(double cx, double cy, double rx, double ry, double a0, double a1,
                          int steps);

// A blob with a scalloped rim, for curly hair, clouds and bushes.
Path bumpy(double cx, double cy, double rx, double ry, int bumps, double bulge,
           double start_deg = 0, double end_deg = 360);

// The part of segment a-b inside a convex polygon (any winding), if any.
std::optional<std::pair<Pt, Pt>> clipToConvex(Pt a, Pt b, const std::vector<Pt>& poly);

}  // namespace artgen
