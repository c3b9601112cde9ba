#pragma once
/// Small value types shared by the engine and the game: positions, sizes, colours.
#include <cmath>
#include <cstdint>

namespace kick {

/// A 2D vector in scene units (x to the right, y upwards) or in screen pixels,
/// depending on where it is used.
struct Vec2 {
  float x = 0;
  float y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  /// Rotates by `degrees` counter-clockwise.
  Vec2 Rotated(float degrees) const {
    const float r = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {x * c - y * s, x * s + y * c};
  }
};

/// A position in scene units; z is always 0 in this game but kept so that
/// scene data and dumps read as full positions.
struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr bool operator==(const Vec3&) const = default;
};

/// An 8-bit RGBA colour.
struct Color {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color&) const = default;
};

}  // namespace kick
