// Scalar functions with their special cases, vectors and value noise.
#include "core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Pins the results of scalar functions, vectors, the matrix and the noise by comparing them with
// literals, with the standard library or with one another. Scalar tables mostly go through
// expectSameFloat, which also tells NaN and the sign of zero apart, while results that depend on
// rounding get a tolerance. The noise tests build upwards: lattice values are fixed first, then
// valueNoise is tied to them and fractalNoise to weighted lattice rows.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// NaN is unequal even to itself, so an expected NaN needs its own branch; EXPECT_EQ would fail on
// a correct result.
void expectSameFloat(float actual, float expected, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
  } else {
    EXPECT_EQ(actual, expected) << what;
    // -0.0f == 0.0f holds, so the comparison above lets a wrong zero sign through and only the
    // sign bit shows it.
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << what << " sign";
  }
}

TEST(Math, Floor) {
  struct Case {
    float x, expected;
  };
  // Flooring goes towards minus infinity, not towards zero: -2.7 gives -3 where truncation gives
  // -2, and even -1e-30 drops to -1. 0.99999994 is the largest float below 1 and must not round
  // up.
  const Case cases[] = {
      {2.5f, 2.0f},
      {-0.5f, -1.0f},
      {3.0f, 3.0f},
      {-2.0f, -2.0f},
      {8388609.0f, 8388609.0f},  // 2^23 + 1: odd integers above 2^23 stay
      {16777216.0f, 16777216.0f},
      {1e30f, 1e30f},
      {-1e30f, -1e30f},
      {0.99999994f, 0.0f},
      {-1e-30f, -1.0f},
      {2.7f, 2.0f},
      {-2.7f, -3.0f},
      {inf, inf},
      {-inf, -inf},
      {nan, nan},
  };
  for (const Case& c : cases) expectSameFloat(mathFloor(c.x), c.expected, "mathFloor");
}

TEST(Math, FloorOfTheSmallestAndLargestValues) {
  const float denormMin = std::numeric_limits<float>::denorm_min();
  const float floatMin = std::numeric_limits<float>::min();
  const float floatMax = std::numeric_limits<float>::max();
  const float twoToMinus54 = std::ldexp(1.0f, -54);
  struct Case {
    const char* what;
    float x, expected;
  };
  // Just below 2^23 floats are 0.5 apart, so 8388607.5 is the largest one with a fraction. Its
  // negative floors to -8388608, while the positive one loses its half.
  const Case cases[] = {
      {"2^-149", denormMin, 0.0f},
      {"-2^-149", -denormMin, -1.0f},
      {"2^-126", floatMin, 0.0f},
      {"-2^-126", -floatMin, -1.0f},
      {"2^-54", twoToMinus54, 0.0f},
      {"-2^-54", -twoToMinus54, -1.0f},
      {"the float after 2^-54", std::nextafter(twoToMinus54, 1.0f), 0.0f},
      {"the float before 2^-54", std::nextafter(twoToMinus54, 0.0f), 0.0f},
      {"2^-53", std::ldexp(1.0f, -53), 0.0f},
      {"2^-30", std::ldexp(1.0f, -30), 0.0f},
      {"-2^-30", -std::ldexp(1.0f, -30), -1.0f},
      {"0", 0.0f, 0.0f},
      {"-0", -0.0f, -0.0f},
      {"0.5", 0.5f, 0.0f},
      {"the float before 0.5", std::nextafter(0.5f, 0.0f), 0.0f},
      {"the float before -0.5", std::nextafter(-0.5f, 0.0f), -1.0f},
      {"the float before 1", std::nextafter(1.0f, 0.0f), 0.0f},
      {"the float before -1", std::nextafter(-1.0f, 0.0f), -1.0f},
      {"2^23 - 0.5", 8388607.5f, 8388607.0f},
      {"-(2^23 - 0.5)", -8388607.5f, -8388608.0f},
      {"largest float", floatMax, floatMax},
      {"most negative float", -floatMax, -floatMax},
  };
  for (const Case& c : cases) expectSameFloat(mathFloor(c.x), c.expected, c.what);
}

TEST(Math, FloorMatchesTheLibraryFloorAcrossTheFloats) {
  // A prime stride through the bit patterns visits every exponent and sign with varied mantissas;
  // the first 4096 patterns of each sign are the smallest subnormals.
  int mismatches = 0;
  auto check = [&](uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    // NaN would count as a mismatch because it never equals itself; the infinities have their own
    // rows in the Floor test.
    if (!std::isfinite(x)) return;
    float got = mathFloor(x), want = std::floor(x);
    // The increment runs only for a mismatch, as the right side of &&. The first five are reported
    // in detail and later ones are just counted.
    if ((got != want || std::signbit(got) != std::signbit(want)) && ++mismatches <= 5)
      ADD_FAILURE() << "mathFloor(" << x << ") = " << got << ", not " << want;
  };
  // The counter is 64 bits wide because a uint32_t could never exceed 0xffffffff and the loop
  // would not end. The stride gives about 1.05 million checks.
  for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 4093) check(static_cast<uint32_t>(bits));
  for (uint32_t bits = 0; bits < 4096; ++bits) {
    check(bits);
    check(bits | 0x80000000u);
  }
  EXPECT_EQ(mismatches, 0);
}

// These results fit the rule that the second operand wins only when the first is less than it.
// Less-than with NaN is false, so max(NaN, 1) stays NaN but max(1, NaN) is 1; swapping the
// operands changes the result.
TEST(Math, MaxKeepsTheFirstOperandOnTiesAndNaN) {
  expectSameFloat(mathMax(nan, 1.0f), nan, "max(NaN, 1)");
  expectSameFloat(mathMax(1.0f, nan), 1.0f, "max(1, NaN)");
  expectSameFloat(mathMax(-0.0f, 0.0f), -0.0f, "max(-0, 0)");
  expectSameFloat(mathMax(0.0f, -0.0f), 0.0f, "max(0, -0)");
  expectSameFloat(mathMax(2.0f, 3.0f), 3.0f, "max(2, 3)");
  expectSameFloat(mathMax(0.0001f, 0.0f), 0.0001f, "max(0.0001, 0)");
}

TEST(Math, PowLogExpSqrtSpecialCases) {
  struct Case {
    const char* what;
    float actual, expected;
  };
  // mathPow gives NaN for the zero and negative bases here, unlike std::pow, which returns 0 for
  // pow(0, 2) and 4 for pow(-2, 2).
  const Case cases[] = {
      {"pow(2, 10)", mathPow(2.0f, 10.0f), 1024.0f},
      {"pow(4, 0.5)", mathPow(4.0f, 0.5f), 2.0f},
      {"pow(0, 2)", mathPow(0.0f, 2.0f), nan},
      {"pow(-2, 2)", mathPow(-2.0f, 2.0f), nan},
      {"pow(NaN, 1)", mathPow(nan, 1.0f), nan},
      {"log(0)", mathLog(0.0f), -inf},
      {"log(-1)", mathLog(-1.0f), nan},
      {"log(1)", mathLog(1.0f), 0.0f},
      {"sqrt(-1)", mathSqrt(-1.0f), nan},
      {"sqrt(9)", mathSqrt(9.0f), 3.0f},
      {"exp(0)", mathExp(0.0f), 1.0f},
      {"ldexp(3, 4)", mathLdexp(3.0f, 4), 48.0f},
      {"ldexp(1, -2)", mathLdexp(1.0f, -2), 0.25f},
      {"abs(-0)", mathAbs(-0.0f), 0.0f},
  };
  for (const Case& c : cases) expectSameFloat(c.actual, c.expected, c.what);
  EXPECT_NEAR(mathExp(1.0f), 2.7182817f, 1e-6f);
  EXPECT_NEAR(mathSin(1.5707964f), 1.0f, 1e-7f);
  EXPECT_NEAR(mathCos(3.1415927f), -1.0f, 1e-7f);
}

TEST(Math, FloatToIntRoundsToNearestEven) {
  struct Case {
    float x;
    int expected;
  };
  // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Adding 0.5 and truncating would
  // turn 2.5 into 3.
  const Case cases[] = {{2.5f, 2}, {3.5f, 4},       {-2.5f, -2}, {-0.5f, 0},       {0.5f, 0},
                        {1.5f, 2}, {2.4999998f, 2}, {-3.7f, -4}, {426.66666f, 427}};
  for (const Case& c : cases) EXPECT_EQ(floatToInt(c.x), c.expected) << c.x;
}

TEST(Math, DivideSafeAndPixelSize) {
  Vec2 v = divideSafe(1.0f, Vec2(0.0f, 720.0f));
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 1.0f / 720.0f);
  // -0.000009 counts as too small to divide by, so the numerator 2 comes back unchanged, while
  // 0.00001 is already divided by. Each component is decided on its own.
  v = divideSafe(2.0f, Vec2(-0.000009f, 0.00001f));
  EXPECT_EQ(v.x, 2.0f);
  EXPECT_EQ(v.y, 2.0f / 0.00001f);
  Vec2 p = pixelSize(1280.0f, 720.0f);
  EXPECT_EQ(p.x, 1.0f / 1280.0f);
  EXPECT_EQ(p.y, 1.0f / 720.0f);
  EXPECT_EQ(Vec2(3.0f).y, 3.0f);
}

TEST(Math, NormalizeAndProducts) {
  struct Case {
    Vec3 in, out;
  };
  // A vector whose squared length is 0 becomes the x axis instead of dividing by zero. (3, 0, 4)
  // has length 5, hence 0.6 and 0.8.
  const Case cases[] = {
      {Vec3(0, 0, 0), Vec3(1, 0, 0)},
      {Vec3(1e-30f, 0, 0), Vec3(1, 0, 0)},  // the squared length underflows to 0
      {Vec3(3, 0, 4), Vec3(0.6f, 0, 0.8f)},
      {Vec3(0, -2, 0), Vec3(0, -1, 0)},
  };
  for (const Case& c : cases) {
    Vec3 v = c.in;
    Vec3 copy = normalized(v);
    EXPECT_EQ(v.x, c.in.x) << "normalized leaves its operand";
    v.normalize();
    EXPECT_NEAR(v.x, c.out.x, 1e-7f);
    EXPECT_NEAR(v.y, c.out.y, 1e-7f);
    EXPECT_NEAR(v.z, c.out.z, 1e-7f);
    EXPECT_EQ(copy.x, v.x);
  }
  Vec3 z = cross(Vec3(1, 0, 0), Vec3(0, 1, 0));
  EXPECT_EQ(z.z, 1.0f);
  EXPECT_EQ(dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
  Vec3 a = 2.0f * Vec3(1, 2, 3);
  Vec3 b = Vec3(1, 2, 3) * 2.0f;
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ((a + b).y, 8.0f);
  EXPECT_EQ(Vec3(1, 2, 2).length(), 3.0f);
}

TEST(Math, RotateAroundAxisTurnsClockwiseFromTheTip) {
  // With the axis pointing at the viewer, +x turns to -y, the opposite of the right-hand rule,
  // which would give +y.
  Vec3 r = rotateAroundAxis(Vec3(1, 0, 0), 90.0f, Vec3(0, 0, 1));
  EXPECT_NEAR(r.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.y, -1.0f, 1e-6f);
  EXPECT_NEAR(r.z, 0.0f, 1e-6f);
  Vec3 back = rotateAroundAxis(r, -90.0f, Vec3(0, 0, 1));
  EXPECT_NEAR(back.x, 1.0f, 1e-6f);
  Vec3 along = rotateAroundAxis(Vec3(0, 0, 2), 37.0f, Vec3(0, 0, 1));
  EXPECT_NEAR(along.z, 2.0f, 1e-6f);
}

TEST(Math, Mat4StartsZeroAndAddressesColumns) {
  Mat4 m;
  for (float f : m.m) EXPECT_EQ(f, 0.0f);
  // Columns lie one after another, four floats each, so row 1 of column 2 is element 2 * 4 + 1 =
  // 9.
  m.column(2)[1] = 5.0f;
  EXPECT_EQ(m.m[9], 5.0f);
}

TEST(Math, LatticeNoiseKnownValues) {
  EXPECT_FLOAT_EQ(latticeNoise(0.0f, 0.0f), -0.28179097f);
  EXPECT_FLOAT_EQ(latticeNoise(1.0f, 0.0f), -0.63644803f);
  // The lattice point is the nearest integer, ties to even: 0.5 belongs to 0, 1.5 to 2.
  EXPECT_EQ(latticeNoise(0.5f, 0.0f), latticeNoise(0.0f, 0.0f));
  EXPECT_EQ(latticeNoise(1.5f, 0.0f), latticeNoise(2.0f, 0.0f));
  for (int i = -50; i < 50; ++i) {
    float v = latticeNoise(static_cast<float>(i * 37), static_cast<float>(i));
    EXPECT_GT(v, -1.0f);
    EXPECT_LE(v, 1.0f);
  }
}

// Worked out independently from the hash (57 per row, the 13-bit shift, 60493, 19990303, 771171059):
// rows other than 0 and negative cells catch a wrong row factor or a lost wrap-around.
TEST(Math, LatticeNoiseTable) {
  struct Case {
    float x, y, expected;
  };
  const Case cases[] = {
      {0, 0, -0.28179097175598145f},     {1, 0, -0.6364480257034302f},       {0, 1, -0.5843862295150757f},
      {-1, 0, 0.2758994698524475f},      {0, -1, 0.2799900770187378f},       {3, 7, 0.22387313842773438f},
      {-5, 2, 0.890010416507721f},       {0, 1234, 0.7708053588867188f},     {0, -123, 0.016714513301849365f},
      {100, -100, -0.7587640285491943f}, {2.5f, 6.5f, 0.48072129487991333f},  // ties to even: (2, 6)
  };
  for (const Case& c : cases) {
    // Equality is exact here: the literals carry enough digits to name one float, so an error in
    // the last bit fails.
    EXPECT_EQ(latticeNoise(c.x, c.y), c.expected) << "latticeNoise(" << c.x << ", " << c.y << ")";
  }
}

TEST(Math, ValueNoiseMeetsTheLatticeAndIsContinuous) {
  for (int i = -3; i <= 3; ++i) {
    float x = static_cast<float>(i);
    EXPECT_FLOAT_EQ(valueNoise(x, 2.0f), latticeNoise(x, 2.0f)) << i;
  }
  // Approaching a cell boundary from below gives the value at the boundary.
  EXPECT_NEAR(valueNoise(0.9999f, 0.0f), latticeNoise(1.0f, 0.0f), 1e-5f);
  // At −0.25 the floor is −1: cells −1 and 0 blend, three quarters of the way.
  float expected = cosineInterpolate(latticeNoise(-1.0f, 0.0f), latticeNoise(0.0f, 0.0f), 0.75f);
  EXPECT_FLOAT_EQ(valueNoise(-0.25f, 0.0f), expected);
  float step = 0.001f;
  // A cosine blend between -1 and 1 changes by at most about pi * 0.001 = 0.0031 per step, so 0.01
  // leaves room for rounding but exposes a larger jump at a cell edge.
  for (float x = -2.0f; x < 2.0f; x += step) {
    EXPECT_NEAR(valueNoise(x, 0.3f), valueNoise(x + step, 0.3f), 0.01f) << x;
  }
}

TEST(Math, FractalNoiseWeighsItsThreeRows) {
  // The weights 0.51, 1 and 0.2503 apply to rows 0, 1234 and -123 at the same x, which gives about
  // 0.631 for x = 0.
  float expected = (latticeNoise(0, 0) * 0.51f + latticeNoise(0, 1234)) + latticeNoise(0, -123) * 0.2503f;
  EXPECT_FLOAT_EQ(fractalNoise(0.0f), expected);
  EXPECT_NEAR(fractalNoise(0.5f), fractalNoise(0.5001f), 0.01f);
}

// Worked out independently, float by float, from the three rows and their weights.
TEST(Math, NoiseBetweenLatticePoints) {
  EXPECT_NEAR(valueNoise(1.3f, -2.6f), -0.4542718529701233f, 1e-6f);
  EXPECT_NEAR(fractalNoise(0.37f), 0.505494236946106f, 1e-6f);
  EXPECT_NEAR(fractalNoise(-5.2f), 0.24206972122192383f, 1e-6f);
  EXPECT_NEAR(fractalNoise(17.75f), -0.8040871024131775f, 1e-6f);
}

TEST(Math, CosineInterpolateEnds) {
  EXPECT_FLOAT_EQ(cosineInterpolate(2.0f, 6.0f, 0.0f), 2.0f);
  EXPECT_FLOAT_EQ(cosineInterpolate(2.0f, 6.0f, 1.0f), 6.0f);
  // Halfway the weight is (1 - cos(pi / 2)) / 2 = 0.5, so the middle is the plain average.
  EXPECT_FLOAT_EQ(cosineInterpolate(2.0f, 6.0f, 0.5f), 4.0f);
}

}  // namespace
