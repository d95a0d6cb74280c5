// math.cpp — scalar functions with their special cases, vectors, and value noise.
#include "core/math.h"

#include <cmath>
#include <limits>

namespace {

constexpr float pi = 3.1415927f;
constexpr float quietNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

float mathFloor(float x) {
  // The nearest integer to x + 0.5 (ties to even) is x itself only when x is an integer
  // that the tie rounds onto; otherwise it is one above the floor. The sum is taken in
  // double so that it is exact for every float.
  // Below 2^-54 the sum itself rounds to 0.5 and the nearest integer, 0, falls below x; 0 is
  // then the floor, not one above it.
  auto a = static_cast<float>(std::nearbyint(static_cast<double>(x) + 0.5));
  if (a == x) return x;
  if (a < x) return a;
  return a - 1.0f;
}

float mathSin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float mathCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float mathSqrt(float x) { return x < 0.0f ? quietNaN : std::sqrt(x); }
float mathAbs(float x) { return std::fabs(x); }
float mathExp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }

float mathLog(float x) {
  if (x < 0.0f) return quietNaN;
  if (x == 0.0f) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(std::log(static_cast<double>(x)));
}

float mathPow(float a, float b) {
  // Computed through log2(a), so only a positive base has a value.
  if (!(a > 0.0f)) return quietNaN;
  return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
}

float mathLdexp(float x, int n) { return x * mathPow(2.0f, static_cast<float>(n)); }

float mathMax(float a, float b) { return a < b ? b : a; }

int floatToInt(float x) { return static_cast<int>(std::lrint(x)); }

Vec2 divideSafe(float s, const Vec2& v) {
  float dx = mathAbs(v.x) >= 0.00001f ? v.x : 1.0f;
  float dy = mathAbs(v.y) >= 0.00001f ? v.y : 1.0f;
  return Vec2(s / dx, s / dy);
}

Vec2 pixelSize(float width, float height) { return divideSafe(1.0f, Vec2(width, height)); }

float Vec3::lengthSquared() const { return x * x + y * y + z * z; }

float Vec3::length() const { return mathSqrt(lengthSquared()); }

Vec3& Vec3::normalize() {
  float l = length();
  if (l == 0.0f) {
    *this = Vec3(1.0f, 0.0f, 0.0f);
    return *this;
  }
  float r = 1.0f / l;
  x *= r;
  y *= r;
  z *= r;
  return *this;
}

Vec3 normalized(const Vec3& v) {
  Vec3 copy = v;
  return copy.normalize();
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vec3 operator*(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
Vec3 operator*(float s, const Vec3& v) { return v * s; }

Vec3 rotateAroundAxis(const Vec3& v, float degrees, const Vec3& axis) {
  float theta = degrees / 360.0f * 2.0f * pi;
  float ca = mathCos(theta);
  float sa = mathSin(theta);
  // v × axis rather than axis × v: a positive angle turns clockwise about the axis.
  return v * ca + axis * (dot(v, axis) * (1.0f - ca)) + cross(v, axis) * sa;
}

float latticeNoise(float x, float y) {
  // Unsigned arithmetic: the hash relies on 32-bit wrap-around.
  auto ix = static_cast<uint32_t>(floatToInt(x));
  auto iy = static_cast<uint32_t>(floatToInt(y));
  uint32_t n = iy * 57u + ix;
  n = n ^ (n << 13);
  uint32_t v = (n * (n * n * 60493u + 19990303u) - 771171059u) & 2147483647u;
  return 1.0f - static_cast<float>(v) * 9.313225746154785e-10f;
}

float cosineInterpolate(float a, float b, float t) {
  float w = (1.0f - mathCos(t * pi)) * 0.5f;
  return (1.0f - w) * a + w * b;
}

float valueNoise(float x, float y) {
  float ix = mathFloor(x);
  float iy = mathFloor(y);
  float fx = x - ix;
  float fy = y - iy;
  float r0 = cosineInterpolate(latticeNoise(ix, iy), latticeNoise(ix + 1.0f, iy), fx);
  float r1 = cosineInterpolate(latticeNoise(ix, iy + 1.0f), latticeNoise(ix + 1.0f, iy + 1.0f), fx);
  return cosineInterpolate(r0, r1, fy);
}

float fractalNoise(float x) {
  float px = 2.07f * x;
  float rx = 4.09f * x;
  float p = valueNoise(px, 0.0f);
  float q = valueNoise(x, 1234.0f);
  float r = valueNoise(rx, -123.0f);
  return (p * 0.51f + q) + r * 0.2503f;
}
