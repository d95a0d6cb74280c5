// math.h — the scalar math runtime, host vectors and matrices, and the value noise behind
// camera shake. Host arithmetic is single precision; results are stored as floats.
#pragma once

#include <cstdint>

// ---- Scalar functions --------------------------------------------------------------

float mathFloor(float x);  // exact for every finite float; NaN stays NaN
float mathSin(float x);    // radians
float mathCos(float x);
float mathSqrt(float x);  // negative: NaN
float mathAbs(float x);
float mathExp(float x);
float mathLog(float x);           // 0: −inf; negative: NaN
float mathPow(float a, float b);  // defined for a > 0 only: a ≤ 0 (or NaN) gives NaN
float mathLdexp(float x, int n);  // x · mathPow(2, n)
float mathMax(float a, float b);  // b if a < b, otherwise a: ties and NaN give a

// Every float-to-integer conversion of the host: nearest integer, ties to even.
int floatToInt(float x);

// ---- Vectors and matrices ------------------------------------------------------------

struct Vec2 {
  float x = 0, y = 0;
  Vec2() = default;
  Vec2(float x, float y) : x(x), y(y) {}
  explicit Vec2(float s) : x(s), y(s) {}
};

// (s / dx, s / dy), where a component of magnitude below 0.00001 divides as 1.
Vec2 divideSafe(float s, const Vec2& v);
Vec2 pixelSize(float width, float height);  // (1 / width, 1 / height), uploaded at location 1000

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3() = default;
  Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

  float lengthSquared() const;
  float length() const;
  Vec3& normalize();  // in place; a zero-length vector becomes (1, 0, 0)
};

Vec3 normalized(const Vec3& v);
Vec3 cross(const Vec3& a, const Vec3& b);
float dot(const Vec3& a, const Vec3& b);
Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& v, float s);
Vec3 operator*(float s, const Vec3& v);
// Turns v clockwise about a unit axis, as seen from the axis tip: (1,0,0) by 90 about z is (0,−1,0).
Vec3 rotateAroundAxis(const Vec3& v, float degrees, const Vec3& axis);

// 16 floats in OpenGL's column-major order, as glGetFloatv returns them; starts all zero.
// The host never multiplies matrices: every Mat4 is read back from the fixed-function stack.
struct Mat4 {
  float m[16] = {};
  float* column(int i) { return m + 4 * i; }
  const float* column(int i) const { return m + 4 * i; }
};

// ---- Noise -----------------------------------------------------------------------------

float latticeNoise(float x, float y);  // hash of the nearest lattice point, in (−1, 1]
float cosineInterpolate(float a, float b, float t);
float valueNoise(float x, float y);
float fractalNoise(float x);  // three rows of value noise; drives camera shake
