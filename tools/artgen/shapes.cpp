/*
 * Supplies point arithmetic, outlines built from points, and the clipping of a segment against a
 * polygon. Both smooth curves go through one Bezier helper, and the bumpy outline takes its
 * corners from the arc sampler. Too few points or steps raise an exception, while clipping reports
 * an empty result instead.
 */
#include "shapes.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace artgen {

Pt lerp(Pt a, Pt b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double length(Pt a) { return std::hypot(a.x, a.y); }
Pt normalized(Pt a) {
    const double l = length(a);
    if (l <= 0) {
        throw std::runtime_error("cannot normalise a zero-length vector");
    }
    return {a.x / l, a.y / l};
}
// A quarter turn that keeps the length: (1, 0) becomes (0, 1), which is clockwise where y grows
// downwards.
Pt perp(Pt a) { return {-a.y, a.x}; }

namespace {

// Appends the piece from p1 to p2, so the path must already stand at p1. The handles follow p2 -
// p0 and p3 - p1, and neighbouring pieces therefore share a direction where they meet. With t = 0
// the piece is a straight line.
void cubicThrough(Path& p, Pt p0, Pt p1, Pt p2, Pt p3, double t) {
    const Pt c1 = p1 + (p2 - p0) * (t / 6.0);
    const Pt c2 = p2 - (p3 - p1) * (t / 6.0);
    p.C(c1, c2, p2);
}

}  // namespace

Path smoothClosed(const std::vector<Pt>& pts, double tension) {
    Path p;
    const std::size_t n = pts.size();
    if (n < 3) {
        throw std::runtime_error("a closed curve needs at least three points");
    }
    p.M(pts[0]);
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 avoids unsigned wraparound at i = 0. With four points, the
        // first piece uses points 3, 0, 1 and 2.
        cubicThrough(p, pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n], pts[(i + 2) % n], tension);
    }
    return p.Z();
}

Path smoothOpen(const std::vector<Pt>& pts, double tension) {
    Path p;
    const std::size_t n = pts.size();
    if (n < 2) {
        throw std::runtime_error("an open curve needs at least two points");
    }
    p.M(pts[0]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The ends have no outer neighbour, so the end point itself stands in for it.
        const Pt before = i == 0 ? pts[0] : pts[i - 1];
        const Pt after = i + 2 < n ? pts[i + 2] : pts[n - 1];
        cubicThrough(p, before, pts[i], pts[i + 1], after, tension);
    }
    return p;
}

std::vector<Pt> arcPoints(double cx, double cy, double rx, double ry, double a0, double a1,
                          int steps) {
    if (steps < 1) {
        throw std::runtime_error("an arc needs at least one step");
    }
    std::vector<Pt> pts;
    pts.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        // Angles are in degrees and both ends are included, giving steps + 1 points.
        const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return pts;
}

Path bumpy(double cx, double cy, double rx, double ry, int bumps, double bulge, double start_deg,
           double end_deg) {
    if (bumps < 1) {
        throw std::runtime_error("a bumpy outline needs at least one bump");
    }
    const std::vector<Pt> rim = arcPoints(cx, cy, rx, ry, start_deg, end_deg, bumps);
    Path p;
    p.M(rim[0]);
    for (std::size_t i = 1; i < rim.size(); ++i) {
        // A chord of 40 with bulge 0.55 gives a radius of 22. Lobes point outwards when end_deg is
        // greater than start_deg.
        const double chord = length(rim[i] - rim[i - 1]);
        // A radius just over half the chord makes each bump a round lobe.
        p.A(chord * bulge, chord * bulge, 0, false, true, rim[i].x, rim[i].y);
    }
    return p.Z();
}

std::optional<std::pair<Pt, Pt>> clipToConvex(Pt a, Pt b, const std::vector<Pt>& poly) {
    const std::size_t n = poly.size();
    if (n < 3) {
        return std::nullopt;
    }
    // Signed area decides which side of each edge is inside.
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Pt& p = poly[i];
        const Pt& q = poly[(i + 1) % n];
        area += p.x * q.y - q.x * p.y;
    }
    // Accepts either winding, but the polygon must be convex.
    const double sign = area >= 0 ? 1.0 : -1.0;
    double t0 = 0.0;
    double t1 = 1.0;
    const Pt d = b - a;
    for (std::size_t i = 0; i < n; ++i) {
        const Pt& p = poly[i];
        const Pt e = poly[(i + 1) % n] - p;
        // inside when cross(e, x - p) * sign >= 0
        const double num0 = sign * (e.x * (a.y - p.y) - e.y * (a.x - p.x));
        const double den = sign * (e.x * d.y - e.y * d.x);
        if (std::abs(den) < 1e-12) {
            if (num0 < 0) {
                return std::nullopt;
            }
            continue;
        }
        // t is where the line crosses this edge. Entering edges raise t0 and leaving ones lower
        // t1. Going from (-5, 5) to (15, 5) through a square from 0 to 10 leaves 0.25 to 0.75,
        // that is x = 0 to 10.
        const double t = -num0 / den;
        if (den > 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return std::nullopt;
        }
    }
    return std::make_pair(a + d * t0, a + d * t1);
}

}  // namespace artgen
