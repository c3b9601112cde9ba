/*
 * Turns drawing calls into SVG text. Path builds the data string of one path command by command,
 * while Svg collects gradient definitions in defs_ and shapes in body_ until finish joins them
 * into a document. A caller asks for a gradient first, because linear and radial return the paint
 * reference that a Style then carries into a shape call. The shape calls format their geometry and
 * meet in element, which adds the paint attributes. Groups must be balanced before finish. Batch
 * merges shapes by paint, and the generator and point helpers at the end give repeatable input for
 * drawings.
 */
#include "svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace artgen {

std::string num(double v) {
    if (!std::isfinite(v)) {
        throw std::runtime_error("non-finite coordinate in drawing");
    }
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%.2f", v);
    // snprintf reports the length it wanted, so a value like 1e60, too long for the buffer, is
    // refused instead of being used cut off.
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) {
        throw std::runtime_error("coordinate out of range in drawing");
    }
    std::string s(buf, static_cast<std::size_t>(n));
    // The format always prints a decimal point, which stops this loop, so the zeros of 100
    // survive.
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    // -0.001 prints as -0.00 and is trimmed to -0; zero gets a single spelling here.
    if (s == "-0" || s.empty()) {
        s = "0";
    }
    return s;
}

std::string Rgb::str() const {
    // Seven characters and the terminator fill the buffer exactly. That holds because clamping
    // keeps each channel to two hex digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", std::clamp(r, 0, 255), std::clamp(g, 0, 255),
                  std::clamp(b, 0, 255));
    return buf;
}

Rgb Rgb::mix(Rgb o, double t) const {
    // Clamping t stops the result from overshooting either colour. Halves round away from zero, so
    // going from 0 to 255 at t = 0.5 gives 127.5 and then 128.
    auto lerp = [t](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * std::clamp(t, 0.0, 1.0)));
    };
    return Rgb{lerp(r, o.r), lerp(g, o.g), lerp(b, o.b)};
}

// ---------------------------------------------------------------- Path

Path& Path::op(char c) {
    if (!d_.empty()) {
        d_ += ' ';
    }
    d_ += c;
    return *this;
}

Path& Path::M(double x, double y) {
    op('M');
    d_ += num(x) + ' ' + num(y);
    return *this;
}
Path& Path::L(double x, double y) {
    op('L');
    d_ += num(x) + ' ' + num(y);
    return *this;
}
Path& Path::H(double x) {
    op('H');
    d_ += num(x);
    return *this;
}
Path& Path::V(double y) {
    op('V');
    d_ += num(y);
    return *this;
}
Path& Path::C(double x1, double y1, double x2, double y2, double x, double y) {
    op('C');
    d_ += num(x1) + ' ' + num(y1) + ' ' + num(x2) + ' ' + num(y2) + ' ' + num(x) + ' ' + num(y);
    return *this;
}
Path& Path::Q(double x1, double y1, double x, double y) {
    op('Q');
    d_ += num(x1) + ' ' + num(y1) + ' ' + num(x) + ' ' + num(y);
    return *this;
}
Path& Path::A(double rx, double ry, double rot, bool large, bool sweep, double x, double y) {
    op('A');
    d_ += num(rx) + ' ' + num(ry) + ' ' + num(rot) + ' ' + (large ? '1' : '0') + ' ' +
          (sweep ? '1' : '0') + ' ' + num(x) + ' ' + num(y);
    return *this;
}
Path& Path::Z() { return op('Z'); }

Path& Path::circle(double cx, double cy, double r) { return ellipse(cx, cy, r, r); }

Path& Path::ellipse(double cx, double cy, double rx, double ry) {
    // Two half turns, out from the leftmost point and back, because SVG drops an arc whose end
    // equals its start. Both run clockwise on screen, which matters when the ellipse shares a path
    // with other outlines.
    M(cx - rx, cy);
    A(rx, ry, 0, true, true, cx + rx, cy);
    A(rx, ry, 0, true, true, cx - rx, cy);
    return Z();
}

// The first point is a move, so the shape stays separate from whatever the path already holds. An
// empty list adds nothing, not even the closing Z.
Path& Path::poly(const std::vector<Pt>& pts, bool closed) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (i == 0) {
            M(pts[i]);
        } else {
            L(pts[i]);
        }
    }
    if (closed && !pts.empty()) {
        Z();
    }
    return *this;
}

Path& Path::roundRect(double x, double y, double w, double h, double r) {
    // The radius is held to half the shorter side so that corners cannot overlap: w = 20, h = 10
    // and r = 8 give 5, and the upright sides shrink to nothing.
    r = std::min({r, w / 2, h / 2});
    M(x + r, y);
    H(x + w - r);
    A(r, r, 0, false, true, x + w, y + r);
    V(y + h - r);
    A(r, r, 0, false, true, x + w - r, y + h);
    H(x + r);
    A(r, r, 0, false, true, x, y + h - r);
    V(y + r);
    A(r, r, 0, false, true, x + r, y);
    return Z();
}

Path& Path::append(const Path& other) {
    if (!other.d_.empty()) {
        if (!d_.empty()) {
            d_ += ' ';
        }
        d_ += other.d_;
    }
    return *this;
}

// ---------------------------------------------------------------- Svg

Svg::Svg(double width, double height) : w_(width), h_(height) {
    // The negated test also refuses NaN, for which both comparisons are false.
    if (!(width > 0 && height > 0)) {
        throw std::runtime_error("picture size must be positive");
    }
}

// Ids count up from g1 within one Svg, so they are distinct inside a picture but repeat from one
// picture to the next.
std::string Svg::newId() { return "g" + std::to_string(nextId_++); }

namespace {

// Stops keep the caller's order, and SVG expects offsets that do not decrease. Opacity is written
// only below 1, its default.
std::string stopsXml(const std::vector<Stop>& stops) {
    std::string out;
    for (const Stop& s : stops) {
        out += "<stop offset=\"" + num(std::clamp(s.offset, 0.0, 1.0)) + "\" stop-color=\"" +
               s.color.str() + "\"";
        if (s.opacity < 1.0) {
            out += " stop-opacity=\"" + num(std::clamp(s.opacity, 0.0, 1.0)) + "\"";
        }
        out += "/>";
    }
    return out;
}

// Bounding-box units are the SVG default for gradients, so the attribute is left out for them.
const char* unitsAttr(Units u) {
    return u == Units::User ? " gradientUnits=\"userSpaceOnUse\"" : "";
}

// The rasteriser reads bare numbers as user-space lengths even in
// object-bounding-box gradients; only percentages are taken as fractions.
std::string coord(double v, Units u) { return u == Units::User ? num(v) : num(v * 100) + "%"; }

}  // namespace

std::string Svg::linear(double x1, double y1, double x2, double y2,
                        std::initializer_list<Stop> stops, Units units) {
    // The explicit vector selects the other overload; passing the initializer list on would call
    // this one again without end.
    return linear(x1, y1, x2, y2, std::vector<Stop>(stops), units);
}

std::string Svg::linear(double x1, double y1, double x2, double y2, const std::vector<Stop>& stops,
                        Units units) {
    if (stops.empty()) {
        throw std::runtime_error("gradient without stops");
    }
    const std::string id = newId();
    // Definitions and shapes go to separate strings, so a gradient may be requested in the middle
    // of drawing, even inside an open group.
    defs_ += "<linearGradient id=\"" + id + "\"" + unitsAttr(units) + " x1=\"" + coord(x1, units) +
             "\" y1=\"" + coord(y1, units) + "\" x2=\"" + coord(x2, units) + "\" y2=\"" +
             coord(y2, units) + "\">" +
             stopsXml(stops) + "</linearGradient>\n";
    return "url(#" + id + ")";
}

std::string Svg::radial(double cx, double cy, double r, std::initializer_list<Stop> stops,
                        Units units) {
    // The focal point is set to the centre, which gives evenly spaced rings.
    return radial(cx, cy, r, cx, cy, std::vector<Stop>(stops), units);
}

std::string Svg::radial(double cx, double cy, double r, double fx, double fy,
                        const std::vector<Stop>& stops, Units units) {
    if (stops.empty()) {
        throw std::runtime_error("gradient without stops");
    }
    const std::string id = newId();
    defs_ += "<radialGradient id=\"" + id + "\"" + unitsAttr(units) + " cx=\"" + coord(cx, units) +
             "\" cy=\"" + coord(cy, units) + "\" r=\"" + coord(r, units) + "\" fx=\"" +
             coord(fx, units) + "\" fy=\"" + coord(fy, units) + "\">" + stopsXml(stops) + "</radialGradient>\n";
    return "url(#" + id + ")";
}

// Takes geometry as ready-made attribute text. Fill is written even when it is none, because SVG
// would otherwise paint the shape black.
void Svg::element(std::string_view name, const std::string& geometry, const Style& s) {
    std::string e = "<";
    e += name;
    e += ' ';
    e += geometry;
    e += " fill=\"" + s.fill + "\"";
    if (s.fill != "none" && s.fillOpacity < 1.0) {
        e += " fill-opacity=\"" + num(s.fillOpacity) + "\"";
    }
    if (s.evenOdd) {
        e += " fill-rule=\"evenodd\"";
    }
    if (s.stroke != "none" && s.strokeWidth > 0) {
        e += " stroke=\"" + s.stroke + "\" stroke-width=\"" + num(s.strokeWidth) + "\"";
        e += " stroke-linejoin=\"";
        e += s.join;
        e += "\" stroke-linecap=\"";
        e += s.cap;
        e += "\"";
        if (s.strokeOpacity < 1.0) {
            e += " stroke-opacity=\"" + num(s.strokeOpacity) + "\"";
        }
    }
    // By the SVG rules this fades fill and stroke together as one image, while the two separate
    // opacities above let the fill show through the inner half of the stroke.
    if (s.opacity < 1.0) {
        e += " opacity=\"" + num(s.opacity) + "\"";
    }
    e += "/>\n";
    body_ += e;
}

void Svg::rect(double x, double y, double w, double h, const Style& s, double rx) {
    std::string g = "x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) +
                    "\" height=\"" + num(h) + "\"";
    if (rx > 0) {
        g += " rx=\"" + num(rx) + "\" ry=\"" + num(rx) + "\"";
    }
    element("rect", g, s);
}

void Svg::circle(double cx, double cy, double r, const Style& s) {
    element("circle", "cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) + "\"", s);
}

void Svg::ellipse(double cx, double cy, double rx, double ry, const Style& s) {
    element("ellipse",
            "cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" rx=\"" + num(rx) + "\" ry=\"" +
                num(ry) + "\"",
            s);
}

void Svg::line(double x1, double y1, double x2, double y2, const Style& s) {
    element("line",
            "x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
                num(y2) + "\"",
            s);
}

namespace {
std::string pointsAttr(const std::vector<Pt>& pts) {
    std::string out = "points=\"";
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (i) {
            out += ' ';
        }
        out += num(pts[i].x) + ',' + num(pts[i].y);
    }
    return out + "\"";
}
}  // namespace

void Svg::polygon(const std::vector<Pt>& pts, const Style& s) {
    // Fewer than three points enclose no area, so nothing is drawn and no error is raised;
    // polyline does the same below two.
    if (pts.size() >= 3) {
        element("polygon", pointsAttr(pts), s);
    }
}

void Svg::polyline(const std::vector<Pt>& pts, const Style& s) {
    if (pts.size() >= 2) {
        element("polyline", pointsAttr(pts), s);
    }
}

void Svg::path(const Path& p, const Style& s) { path(p.str(), s); }

void Svg::path(std::string_view d, const Style& s) {
    if (!d.empty()) {
        element("path", "d=\"" + std::string(d) + "\"", s);
    }
}

void Svg::open(std::string_view transform) {
    body_ += "<g transform=\"";
    body_ += transform;
    body_ += "\">\n";
    ++depth_;
}

void Svg::close() {
    // Checked before writing, so an unmatched end tag never reaches body_.
    if (depth_ == 0) {
        throw std::runtime_error("closing a group that was never opened");
    }
    body_ += "</g>\n";
    --depth_;
}

std::string Svg::finish() const {
    if (depth_ != 0) {
        throw std::runtime_error("picture finished with an open group");
    }
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w_) +
                      "\" height=\"" + num(h_) + "\" viewBox=\"0 0 " + num(w_) + ' ' + num(h_) +
                      "\">\n";
    if (!defs_.empty()) {
        out += "<defs>\n" + defs_ + "</defs>\n";
    }
    out += body_;
    out += "</svg>\n";
    return out;
}

// The map is sorted by paint string, so batches are painted in that order and not in the order
// they were filled: #00794a goes under #ffffff. Clearing afterwards makes the batch reusable but
// invalidates references obtained from at.
void Batch::flush(Svg& svg, double fillOpacity) {
    for (const auto& [paint, p] : paths_) {
        svg.path(p, fill(paint, fillOpacity));
    }
    paths_.clear();
}

// ---------------------------------------------------------------- misc

std::uint64_t Rng::next() {
    // splitmix64: tiny, well distributed, and identical on every platform.
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    // Only the returned copy is scrambled; the state itself just advances by a fixed step and
    // wraps modulo 2^64.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Dropping 11 bits leaves 53, as many as a double holds exactly. Scaling by 2^-53 then makes the
// largest result 1 - 2^-53, so 1 is never returned.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

// The check comes first because a remainder by zero is undefined and a negative n would turn into
// a huge unsigned one.
int Rng::pick(int n) {
    if (n <= 0) {
        throw std::runtime_error("pick from an empty range");
    }
    return static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

// Outer and inner corners alternate, 180 / points degrees apart. Five points from -90 give outer
// at -90, inner at -54, outer at -18, and so on for ten corners.
std::vector<Pt> starPoints(double cx, double cy, double outer, double inner, int points,
                           double rotationDeg) {
    std::vector<Pt> pts;
    pts.reserve(static_cast<std::size_t>(points) * 2);
    for (int i = 0; i < points * 2; ++i) {
        const double a = (rotationDeg + 180.0 * i / points) * kPi / 180.0;
        const double r = (i % 2 == 0) ? outer : inner;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// Corners run clockwise on screen, and the first is not repeated at the end, so the caller has to
// close the shape. Six sides from -90 give -90, -30, 30 and onwards.
std::vector<Pt> regularPolygon(double cx, double cy, double r, int sides, double rotationDeg) {
    std::vector<Pt> pts;
    pts.reserve(static_cast<std::size_t>(sides));
    for (int i = 0; i < sides; ++i) {
        const double a = (rotationDeg + 360.0 * i / sides) * kPi / 180.0;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

}  // namespace artgen
