#pragma once
// Plane and space vectors of the host framework. `Coord` and `Vec2f` compare with the
// tolerance FLOAT_ERROR so that ordered maps keyed by positions merge points that differ
// only by rounding; their arithmetic is exact.

#include <cmath>
#include <cstddef>
#include <ostream>

namespace syb {

//! The square root of the float epsilon: the tolerance of every position comparison.
inline constexpr float FLOAT_ERROR = 3.4526698e-4f;

namespace detail {
//! -1, 0 or 1: the tolerant comparison of one component, difference taken in double.
inline int tolerantCompare(float a, float b) {
  const double d = static_cast<double>(a) - static_cast<double>(b);
  if (d > FLOAT_ERROR) return 1;
  if (d < -FLOAT_ERROR) return -1;
  return 0;
}
}  // namespace detail

//! A position in space: x, y, z in single precision.
struct Coord {
  float x = 0, y = 0, z = 0;

  constexpr Coord() = default;
  constexpr Coord(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

  float getX() const { return x; }
  float getY() const { return y; }
  float getZ() const { return z; }
  void setX(float v) { x = v; }
  void setY(float v) { y = v; }
  void setZ(float v) { z = v; }

  float& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }

  Coord operator+(const Coord& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Coord operator-(const Coord& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Coord operator*(float s) const { return {x * s, y * s, z * s}; }
  Coord operator/(float s) const { return {x / s, y / s, z / s}; }
  Coord& operator+=(const Coord& o) { return *this = *this + o; }
  Coord& operator-=(const Coord& o) { return *this = *this - o; }
  Coord& operator*=(float s) { return *this = *this * s; }
  Coord& operator/=(float s) { return *this = *this / s; }

  //! Euclidean length over the three components, computed in single precision.
  float norm() const { return std::sqrt(x * x + y * y + z * z); }
  float dist(const Coord& o) const { return (*this - o).norm(); }

  //! Equal within FLOAT_ERROR in every component.
  bool operator==(const Coord& o) const {
    return detail::tolerantCompare(x, o.x) == 0 && detail::tolerantCompare(y, o.y) == 0 &&
           detail::tolerantCompare(z, o.z) == 0;
  }
  bool operator!=(const Coord& o) const { return !(*this == o); }
  //! The first component whose difference exceeds FLOAT_ERROR decides.
  bool operator<(const Coord& o) const {
    if (int c = detail::tolerantCompare(x, o.x)) return c < 0;
    if (int c = detail::tolerantCompare(y, o.y)) return c < 0;
    return detail::tolerantCompare(z, o.z) < 0;
  }
};

//! Exact component-wise equality, for tests that need bit-level agreement.
inline bool exactlyEqual(const Coord& a, const Coord& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline Coord operator*(float s, const Coord& c) { return c * s; }

//! A point or vector of the plane in single precision, compared with FLOAT_ERROR.
struct Vec2f {
  float x = 0, y = 0;

  constexpr Vec2f() = default;
  constexpr Vec2f(float x_, float y_) : x(x_), y(y_) {}

  float& operator[](std::size_t i) { return i == 0 ? x : y; }
  float operator[](std::size_t i) const { return i == 0 ? x : y; }

  Vec2f operator+(const Vec2f& o) const { return {x + o.x, y + o.y}; }
  Vec2f operator-(const Vec2f& o) const { return {x - o.x, y - o.y}; }
  Vec2f operator*(float s) const { return {x * s, y * s}; }
  Vec2f operator/(float s) const { return {x / s, y / s}; }
  float norm() const { return std::sqrt(x * x + y * y); }

  bool operator==(const Vec2f& o) const {
    return detail::tolerantCompare(x, o.x) == 0 && detail::tolerantCompare(y, o.y) == 0;
  }
  bool operator!=(const Vec2f& o) const { return !(*this == o); }
  bool operator<(const Vec2f& o) const {
    if (int c = detail::tolerantCompare(x, o.x)) return c < 0;
    return detail::tolerantCompare(y, o.y) < 0;
  }
};

//! A point or vector of the plane in double precision; exact comparisons.
struct Vec2d {
  double x = 0, y = 0;

  constexpr Vec2d() = default;
  constexpr Vec2d(double x_, double y_) : x(x_), y(y_) {}

  double& operator[](std::size_t i) { return i == 0 ? x : y; }
  double operator[](std::size_t i) const { return i == 0 ? x : y; }

  Vec2d operator+(const Vec2d& o) const { return {x + o.x, y + o.y}; }
  Vec2d operator-(const Vec2d& o) const { return {x - o.x, y - o.y}; }
  Vec2d operator*(double s) const { return {x * s, y * s}; }
  Vec2d operator/(double s) const { return {x / s, y / s}; }
  double norm() const { return std::sqrt(x * x + y * y); }
  double dist(const Vec2d& o) const { return (*this - o).norm(); }
  bool operator==(const Vec2d& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Vec2d& o) const { return !(*this == o); }
};

//! Width, height and depth of a node's glyph.
struct Size {
  float width = 1, height = 1, depth = 1;

  constexpr Size() = default;
  constexpr Size(float w, float h, float d) : width(w), height(h), depth(d) {}
  float getW() const { return width; }
  float getH() const { return height; }
  float getD() const { return depth; }
  bool operator==(const Size& o) const {
    return width == o.width && height == o.height && depth == o.depth;
  }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const Coord& c) {
  return os << "(" << c.x << "," << c.y << "," << c.z << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Vec2f& v) {
  return os << "(" << v.x << "," << v.y << ")";
}

}  // namespace syb
