// A tiny SVG writer restricted to what the in-game rasteriser understands:
// basic shapes, paths, groups with transforms, and linear/radial gradients.
// No text, clipping, masks or filters, so nothing here offers them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace artgen {

// Fixed two-decimal output keeps files small and byte-identical between runs.
std::string num(double v);

struct Pt {
    double x = 0;
    double y = 0;
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;

    static constexpr Rgb hex(std::uint32_t v) {
        return Rgb{static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                   static_cast<int>(v & 0xff)};
    }
    [[nodiscard]] std::string str() const;
    [[nodiscard]] Rgb mix(Rgb o, double t) const;
    // t in [0,1]: fraction of the way towards white / black.
    [[nodiscard]] Rgb lighter(double t) const { return mix(Rgb{255, 255, 255}, t); }
    [[nodiscard]] Rgb darker(double t) const { return mix(Rgb{0, 0, 0}, t); }
};

struct Stop {
    double offset;
    Rgb color;
    double opacity = 1.0;
};

enum class Units { Box, User };

struct Style {
    std::string fill = "none";
    std::string stroke = "none";
    double strokeWidth = 0;
    double opacity = 1;
    double fillOpacity = 1;
    double strokeOpacity = 1;
    std::string_view join = "round";
    std::string_view cap = "round";
    bool evenOdd = false;

    Style& withStroke(std::string_view paint, double width) {
        stroke = paint;
        strokeWidth = width;
        return *this;
    }
    Style& alpha(double a) {
        opacity = a;
        return *this;
    }
};

inline Style fill(std::string_view paint, double fillOpacity = 1.0) {
    Style s;
    s.fill = paint;
    s.fillOpacity = fillOpacity;
    return s;
}
inline Style fill(Rgb c, double fillOpacity = 1.0) { return fill(c.str(), fillOpacity); }
inline Style stroke(std::string_view paint, double width, double strokeOpacity = 1.0) {
    Style s;
    s.stroke = paint;
    s.strokeWidth = width;
    s.strokeOpacity = strokeOpacity;
    return s;
}
inline Style stroke(Rgb c, double width, double strokeOpacity = 1.0) {
    return stroke(c.str(), width, strokeOpacity);
}
inline Style fillStroke(std::string_view paint, std::string_view line, double width) {
    Style s = fill(paint);
    s.withStroke(line, width);
    return s;
}
inline Style fillStroke(Rgb paint, Rgb line, double width) {
    return fillStroke(paint.str(), line.str(), width);
}

class Path {
public:
    Path& M(double x, double y);
    Path& M(Pt p) { return M(p.x, p.y); }
    Path& L(double x, double y);
    Path& L(Pt p) { return L(p.x, p.y); }
    Path& H(double x);
    Path& V(double y);
    Path& C(double x1, double y1, double x2, double y2, double x, double y);
    Path& C(Pt a, Pt b, Pt p) { return C(a.x, a.y, b.x, b.y, p.x, p.y); }
    Path& Q(double x1, double y1, double x, double y);
    Path& Q(Pt a, Pt p) { return Q(a.x, a.y, p.x, p.y); }
    Path& A(double rx, double ry, double rot, bool large, bool sweep, double x, double y);
    Path& Z();
    // Whole sub-shapes, for batching many small pieces into one element.
    Path& circle(double cx, double cy, double r);
    Path& ellipse(double cx, double cy, double rx, double ry);
    Path& poly(const std::vector<Pt>& pts, bool closed = true);
    Path& roundRect(double x, double y, double w, double h, double r);
    Path& append(const Path& other);

    [[nodiscard]] const std::string& str() const { return d_; }
    [[nodiscard]] bool empty() const { return d_.empty(); }

private:
    Path& op(char c);
    std::string d_;
};

class Svg {
public:
    Svg(double width, double height);

    [[nodiscard]] double width() const { return w_; }
    [[nodiscard]] double height() const { return h_; }

    // Each returns a paint reference "url(#gN)" usable as fill or stroke.
    std::string linear(double x1, double y1, double x2, double y2, std::initializer_list<Stop> stops,
                       Units units = Units::Box);
    std::string linear(double x1, double y1, double x2, double y2, const std::vector<Stop>& stops,
                       Units units = Units::Box);
    std::string radial(double cx, double cy, double r, std::initializer_list<Stop> stops,
                       Units units = Units::Box);
    std::string radial(double cx, double cy, double r, double fx, double fy,
                       const std::vector<Stop>& stops, Units units = Units::Box);

    void rect(double x, double y, double w, double h, const Style& s, double rx = 0);
    void circle(double cx, double cy, double r, const Style& s);
    void ellipse(double cx, double cy, double rx, double ry, const Style& s);
    void line(double x1, double y1, double x2, double y2, const Style& s);
    void polygon(const std::vector<Pt>& pts, const Style& s);
    void polyline(const std::vector<Pt>& pts, const Style& s);
    void path(const Path& p, const Style& s);
    void path(std::string_view d, const Style& s);

    void open(std::string_view transform);
    void close();

    // Throws if groups are unbalanced: a silent mismatch would make the
    // rasteriser drop or mis-transform whole parts of a picture.
    [[nodiscard]] std::string finish() const;

private:
    void element(std::string_view name, const std::string& geometry, const Style& s);
    std::string newId();

    double w_;
    double h_;
    int nextId_ = 1;
    int depth_ = 0;
    std::string defs_;
    std::string body_;
};

// Gathers many small shapes of one style into a single path element; crowds,
// grass and confetti would otherwise be thousands of elements.
class Batch {
public:
    Path& at(const std::string& key) { return paths_[key]; }
    void flush(Svg& svg, double fillOpacity = 1.0);

private:
    std::map<std::string, Path> paths_;
};

// Deterministic generator so every build draws the same crowd and confetti.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next();
    double uniform();  // [0,1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int pick(int n);  // [0,n)

private:
    std::uint64_t s_;
};

std::vector<Pt> starPoints(double cx, double cy, double outer, double inner, int points,
                           double rotationDeg = -90);
std::vector<Pt> regularPolygon(double cx, double cy, double r, int sides, double rotationDeg = -90);

constexpr double kPi = 3.14159265358979323846;

// The outline colour shared by characters, text and icons so everything
// sits in one visual family.
constexpr Rgb kInk = Rgb::hex(0x1a1a2e);

}  // namespace artgen
