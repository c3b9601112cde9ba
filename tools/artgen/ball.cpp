// The classic 32-panel ball: a truncated icosahedron pushed out onto a
// sphere and projected, so the panels foreshorten correctly towards the rim.
#include <algorithm>
#include <array>
#include <cmath>

#include "art.hpp"

namespace artgen {
namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) {
    const double l = std::sqrt(dot(a, a));
    return a * (1.0 / l);
}

// Every sign combination of every cyclic permutation of (a, b, c).
void cyclicSigned(std::vector<V3>& out, double a, double b, double c) {
    const std::array<std::array<double, 3>, 3> perms = {{{a, b, c}, {b, c, a}, {c, a, b}}};
    for (const auto& p : perms) {
        for (int s = 0; s < 8; ++s) {
            V3 v{p[0] * ((s & 1) ? -1 : 1), p[1] * ((s & 2) ? -1 : 1), p[2] * ((s & 4) ? -1 : 1)};
            const bool dup = std::any_of(out.begin(), out.end(), [&](const V3& w) {
                return std::abs(w.x - v.x) + std::abs(w.y - v.y) + std::abs(w.z - v.z) < 1e-9;
            });
            if (!dup) {
                out.push_back(v);
            }
        }
    }
}

struct Face {
    std::vector<V3> corners;  // on the unit sphere, in order around the face
    V3 centre;
    bool pentagon;
};

std::vector<Face> truncatedIcosahedron() {
    const double phi = (1 + std::sqrt(5.0)) / 2;
    std::vector<V3> verts;
    cyclicSigned(verts, 0, 1, 3 * phi);
    cyclicSigned(verts, 1, 2 + phi, 2 * phi);
    cyclicSigned(verts, phi, 2, 2 * phi + 1);

    // Face directions: icosahedron vertices (pentagons) and dodecahedron
    // vertices (hexagons).
    std::vector<V3> pent;
    cyclicSigned(pent, 0, 1, phi);
    std::vector<V3> hex;
    cyclicSigned(hex, 1, 1, 1);
    cyclicSigned(hex, 0, 1 / phi, phi);

    std::vector<Face> faces;
    auto build = [&](const V3& dirRaw, bool isPent) {
        const V3 n = unit(dirRaw);
        double best = -1e9;
        for (const V3& v : verts) {
            best = std::max(best, dot(v, n));
        }
        std::vector<V3> ring;
        for (const V3& v : verts) {
            if (dot(v, n) > best - 1e-6) {
                ring.push_back(v);
            }
        }
        // Order the corners by angle around the face normal.
        const V3 u = unit(cross(n, std::abs(n.x) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0}));
        const V3 w = cross(n, u);
        std::sort(ring.begin(), ring.end(), [&](const V3& a, const V3& b) {
            return std::atan2(dot(a, w), dot(a, u)) < std::atan2(dot(b, w), dot(b, u));
        });
        Face f;
        for (const V3& v : ring) {
            f.corners.push_back(unit(v));
        }
        f.centre = n;
        f.pentagon = isPent;
        faces.push_back(f);
    };
    for (const V3& d : pent) {
        build(d, true);
    }
    for (const V3& d : hex) {
        build(d, false);
    }
    return faces;
}

V3 rotate(V3 v, double ax, double ay, double az) {
    V3 r = v;
    r = {r.x, r.y * std::cos(ax) - r.z * std::sin(ax), r.y * std::sin(ax) + r.z * std::cos(ax)};
    r = {r.x * std::cos(ay) + r.z * std::sin(ay), r.y, -r.x * std::sin(ay) + r.z * std::cos(ay)};
    r = {r.x * std::cos(az) - r.y * std::sin(az), r.x * std::sin(az) + r.y * std::cos(az), r.z};
    return r;
}

}  // namespace

void drawBall(Svg& svg, double cx, double cy, double r, double spin_deg) {
    static const std::vector<Face> faces = truncatedIcosahedron();
    const double spin = spin_deg * kPi / 180.0;

    svg.circle(cx, cy, r, fill(Rgb::hex(0xf4f5f7)));

    struct Drawn {
        double depth;
        Path path;
        bool pentagon;
    };
    std::vector<Drawn> drawn;
    for (const Face& f : faces) {
        // Tilted so a pentagon sits just left of centre, the way the ball is
        // usually pictured.
        auto place = [&](V3 v) { return rotate(v, 0.42, -0.38, 0.2 + spin); };
        const V3 c = place(f.centre);
        double maxZ = -1;
        std::vector<Pt> outline;
        const std::size_t n = f.corners.size();
        for (std::size_t i = 0; i < n; ++i) {
            const V3 a = place(f.corners[i]);
            const V3 b = place(f.corners[(i + 1) % n]);
            constexpr int kSteps = 4;
            for (int s = 0; s < kSteps; ++s) {
                // Bow each edge out onto the sphere, and fold points round the
                // back onto the rim so panels end cleanly at the silhouette.
                V3 p = unit(a * (1.0 - s / double(kSteps)) + b * (s / double(kSteps)));
                maxZ = std::max(maxZ, p.z);
                double px = p.x;
                double py = p.y;
                if (p.z < 0) {
                    const double l = std::hypot(px, py);
                    if (l > 1e-9) {
                        px /= l;
                        py /= l;
                    }
                }
                outline.push_back({cx + px * r, cy - py * r});
            }
        }
        if (maxZ <= 0.0) {
            continue;
        }
        Path p;
        p.poly(outline);
        drawn.push_back({c.z, p, f.pentagon});
    }
    std::sort(drawn.begin(), drawn.end(),
              [](const Drawn& a, const Drawn& b) { return a.depth < b.depth; });
    const std::string seam = Rgb::hex(0x5a5e6b).str();
    for (const Drawn& d : drawn) {
        if (d.pentagon) {
            svg.path(d.path, fillStroke(Rgb::hex(0x1d1f2a), Rgb::hex(0x1d1f2a), r * 0.02));
        } else {
            svg.path(d.path, fillStroke(Rgb::hex(0xf7f8fa).str(), seam, r * 0.025));
        }
    }

    // Round shading: a soft key light top left, falling off to a dark rim.
    const std::string shade = svg.radial(0.42, 0.38, 0.62, 0.36, 0.3,
                                         {{0, Rgb{0, 0, 0}, 0.0},
                                          {0.55, Rgb{0, 0, 0}, 0.0},
                                          {0.85, Rgb{20, 24, 40}, 0.32},
                                          {1, Rgb{10, 12, 24}, 0.6}});
    svg.circle(cx, cy, r, fill(shade));
    const std::string light = svg.radial(0.34, 0.28, 0.4,
                                         {{0, Rgb{255, 255, 255}, 0.75}, {1, Rgb{255, 255, 255}, 0.0}});
    svg.circle(cx, cy, r, fill(light));
    // A crisp glint along the upper left rim.
    Path glint;
    const double gr = r * 0.8;
    glint.M(cx + gr * std::cos(kPi * 1.08), cy + gr * std::sin(kPi * 1.08))
        .A(gr, gr, 0, false, true, cx + gr * std::cos(kPi * 1.36), cy + gr * std::sin(kPi * 1.36));
    svg.path(glint, stroke(Rgb{255, 255, 255}, r * 0.08, 0.75));
    svg.circle(cx, cy, r, stroke(kInk, std::max(1.5, r * 0.05)));
}

Svg ballSprite() {
    Svg svg(128, 128);
    drawBall(svg, 64, 64, 60);
    return svg;
}

}  // namespace artgen
