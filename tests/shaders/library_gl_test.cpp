// library_gl_test.cpp — the shared GLSL library evaluated on the GPU against host references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "tests/shaders/gl_harness.h"

namespace {

// Runs functions of the GLSL library on the GPU and compares what they return with values obtained
// on the host. Each test packs its arguments into cases, has runLibrary execute a short snippet
// once per case, and asserts the result count before indexing, since a failed build returns no
// results. Expected values come from host versions of the hash and noise in wider arithmetic, from
// formulas, or from tables worked out by hand. Order ties it together: result c belongs to input c
// and to the table row it was made from.
HarnessCase floats(float x, float y = 0, float z = 0, float w = 0) { return {{x, y, z, w}, {0, 0, 0, 0}}; }
HarnessCase ints(int32_t a) { return {{0, 0, 0, 0}, {a, 0, 0, 0}}; }

// The hash from its definition in exact arithmetic, keeping the low 32 bits only where the
// definition wraps: at the shift and at the end.
int32_t hashIntReference(int32_t value) {
  // The shift is unsigned so that bits pushed past bit 31 are simply dropped, and the result is
  // read as signed before the XOR. For 1 this gives 8192 ^ 1 = 8193, for -1 it gives -8192 ^ -1 =
  // 8191.
  int64_t n = static_cast<int32_t>(static_cast<uint32_t>(value) << 13) ^ value;
  // The magnitude of n is at most 2^31, so the cubic term stays below 2^107 and 128 bits hold it
  // without wrapping.
  __int128 exact = static_cast<__int128>(n) * (static_cast<__int128>(n) * n * 15731 + 789221) + 1376312589;
  // The low bits of a sum or product do not depend on higher bits, so masking the exact value
  // gives the same as wrapping at every step. Clearing the sign bit keeps the hash in 0..2^31 - 1.
  return static_cast<int32_t>(static_cast<uint64_t>(exact) & 0x7fffffffu);
}

// Numbers a cell by its integer corner, wrapping modulo 2^32 through unsigned arithmetic, where
// signed overflow would be undefined. Cell (-1, -1, 0) gives -1 - 57 = -58. The z stride is 113
// here but 21 in noise3Reference, so the two keys are not interchangeable.
int32_t cellKey(int32_t x, int32_t y, int32_t z) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) + 57u * static_cast<uint32_t>(y) +
                              113u * static_cast<uint32_t>(z));
}

// The pseudo-random value, between -1 and 1, that the noise attaches to a lattice key.
double lattice(double k) { return std::sin(std::cos(k) * k); }

// Blends the lattice values at the eight corners of the cell around the point, along x, then y,
// then z. At (0.5, 0.5, 0.5) each weight is 0.5, so the result is the mean of the values for keys
// 0, 1, 21, 22, 57, 58, 78 and 79.
double noise3Reference(double x, double y, double z) {
  double i[3] = {std::floor(x), std::floor(y), std::floor(z)};
  double f[3] = {x - i[0], y - i[1], z - i[2]};
  // Eases each fraction with a half cosine: 0 stays 0, 0.25 becomes about 0.146 and 0.5 stays 0.5.
  for (double& w : f) w = std::cos(w * M_PI) * -0.5 + 0.5;
  double key = i[0] + 57 * i[1] + 21 * i[2];
  // Interpolates along x on the cell edge at offsets dy and dz; the neighbour in x is simply the
  // next key.
  auto corner = [&](double dy, double dz) {
    double k = key + 57 * dy + 21 * dz;
    return lattice(k) + (lattice(k + 1) - lattice(k)) * f[0];
  };
  double z0 = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * f[1];
  double z1 = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * f[1];
  return z0 + (z1 - z0) * f[2];
}

// Sums three octaves of noise at scales 0.06125, 0.1225 and 0.245 with weights 0.5, 0.25 and
// 0.125. After an octave the unscaled point is turned by one radian in the xy plane and its axes
// are permuted, so successive octaves sample along different directions.
double fbm3Reference(double x, double y, double z) {
  double r = 0, scale = 0.06125, weight = 0.5;
  for (int octave = 0; octave < 3; ++octave) {
    r += noise3Reference(x * scale, y * scale, z * scale) * weight;
    scale *= 2;
    weight *= 0.5;
    // Both rotated coordinates are computed before either is stored, since ry still needs the old
    // x.
    double rx = std::cos(1.0) * x + std::sin(1.0) * y;
    double ry = std::cos(1.0) * y - std::sin(1.0) * x;
    x = rx;
    y = ry;
    // The copy keeps the permutation from reading a component it has just replaced. A point (1, 2,
    // 3) becomes (1, 3, 2) after the first octave and (3, 1, 2) after a later one.
    double p[3] = {x, y, z};
    if (octave == 0) {  // p.xzy
      x = p[0], y = p[2], z = p[1];
    } else {  // p.zxy
      x = p[2], y = p[0], z = p[1];
    }
  }
  // The weights sum to 0.875 and 1.142857 is about its reciprocal, so the sum keeps the range of a
  // single octave.
  return r * 1.142857;
}

// Distance on the unit circle of two values taken modulo 1.
double wrappedDifference(double a, double b) {
  // Both arguments must lie in 0..1. For 0.999 and 0.001 the plain difference is 0.998, but across
  // the wrap they are only 0.002 apart.
  double d = std::fabs(a - b);
  return std::fmin(d, 1 - d);
}

// 1 << 18 is the smallest power of two whose shift by 13 reaches the sign bit. Some results are
// also pinned to constants, so a mistake shared by the shader and the host reference would still
// show.
TEST(ShaderLibrary, HashIntWrapsInThirtyTwoBits) {
  // Values past 46340 overflow n * n; the extremes overflow the shift.
  const int32_t values[] = {0,       1,       -1,     12345,      46341,     -46341,
                            1 << 18, -100000, 999983, 0x7fffffff, INT32_MIN, 0x12345678};
  std::vector<HarnessCase> inputs;
  for (int32_t v : values) inputs.push_back(ints(v));
  std::vector<HarnessCase> results = runLibrary("outI.x = hashInt(n.x);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(values[c]);
    EXPECT_EQ(results[c].i[0], hashIntReference(values[c]));
    EXPECT_GE(results[c].i[0], 0);
  }
  // Worked out by hand from the definition.
  EXPECT_EQ(results[0].i[0], 1376312589);
  EXPECT_EQ(results[1].i[0], 1316808037);
  EXPECT_EQ(results[2].i[0], 107238581);
  EXPECT_EQ(results[4].i[0], 950756013);
  // INT32_MIN shifts to 0, which leaves n = -2^31. Any multiple of that has 31 zero low bits, so
  // only the added constant survives the mask, as for input 0.
  EXPECT_EQ(results[10].i[0], 1376312589);
}

// The first component divides the hash (0..2^31 - 1) by 2^30, so it spans -0.5..1.5; the other
// two wrap into -0.5..0.5. The mask keeps every component from going below -0.5.
TEST(ShaderLibrary, CellRandom3FollowsItsHashAndNeverGoesBelowMinusHalf) {
  // The grid gives 15 * 8 * 5 = 600 points on both sides of zero, enough for the range checks at
  // the end to mean something.
  std::vector<HarnessCase> inputs;
  for (int x = -7; x < 8; ++x) {
    for (int y = -4; y < 4; ++y) {
      for (int z = -2; z < 3; ++z)
        inputs.push_back(floats(x * 13.25f + 0.5f, y * 91.5f + 0.25f, z * 700.75f));
    }
  }
  std::vector<HarnessCase> results = runLibrary("outF.xyz = cellRandom3(p.xyz);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  const float highest[3] = {1.5f, 0.5f, 0.5f};
  // The starting values lie outside the reachable range, so the first result replaces them.
  float low[3] = {2, 2, 2}, high[3] = {-2, -2, -2};
  for (size_t c = 0; c < inputs.size(); ++c) {
    const float* p = inputs[c].f;
    SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1] << ", " << p[2]);
    // The hash is rounded to float first, so the reference carries the precision a GLSL float has.
    // The largest hash, 2^31 - 1, rounds up to 2^31, which is why 1.5 itself is allowed as a
    // maximum.
    double h = static_cast<float>(hashIntReference(cellKey(static_cast<int32_t>(std::floor(p[0])),
                                                           static_cast<int32_t>(std::floor(p[1])),
                                                           static_cast<int32_t>(std::floor(p[2])))));
    EXPECT_NEAR(results[c].f[0], h / 1073741824.0 - 0.5, 1e-6);
    // Compared on the circle, because a fraction just under 1 on the host may round over to 0 on
    // the GPU. The quotient stays near or below 2000, where neighbouring floats are about 0.0001
    // apart.
    EXPECT_LT(wrappedDifference(results[c].f[1] + 0.5, std::fmod(h / 1073741.0, 1.0)), 1e-3);
    // The smaller divisor lets the quotient reach about 91,500, where neighbouring floats are
    // 1/128 apart, hence the much wider tolerance than for the second component.
    EXPECT_LT(wrappedDifference(results[c].f[2] + 0.5, std::fmod(h / 23456.0, 1.0)), 2e-2);
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(results[c].f[k], -0.5f);
      EXPECT_LE(results[c].f[k], highest[k]);
      low[k] = std::fmin(low[k], results[c].f[k]);
      high[k] = std::fmax(high[k], results[c].f[k]);
    }
  }
  // Bounds alone would also accept a constant; this requires each component to come within 0.1 of
  // both ends of its range.
  for (int k = 0; k < 3; ++k) {
    EXPECT_LT(low[k], -0.4f) << "component " << k;
    EXPECT_GT(high[k], highest[k] - 0.1f) << "component " << k;
  }
}

TEST(ShaderLibrary, CellRandomAndCellRandom2DDivideTheirHashBy2To30) {
  const float points[][3] = {{0.5f, 0.5f, 0.5f},
                             {-3.25f, 7.75f, 1.5f},
                             {123.5f, -45.25f, 9.0f},
                             {-0.01f, -0.01f, 0},
                             {2047.5f, 13.5f, -88.5f}};
  std::vector<HarnessCase> inputs;
  for (const auto& p : points) inputs.push_back(floats(p[0], p[1], p[2]));
  std::vector<HarnessCase> results =
      runLibrary("outF.x = cellRandom(p.xyz);\noutF.y = cellRandom2D(p.xy);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    const float* p = points[c];
    SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1] << ", " << p[2]);
    // Cells come from floor, not truncation: -0.01 belongs to cell -1, while a plain cast would
    // put it in cell 0.
    int32_t x = static_cast<int32_t>(std::floor(p[0])), y = static_cast<int32_t>(std::floor(p[1]));
    int32_t z = static_cast<int32_t>(std::floor(p[2]));
    double h3 = static_cast<float>(hashIntReference(cellKey(x, y, z)));
    // The two-dimensional hash shares the key of the three-dimensional one with z = 0.
    double h2 = static_cast<float>(hashIntReference(cellKey(x, y, 0)));
    EXPECT_NEAR(results[c].f[0], h3 / 1073741824.0 - 0.5, 1e-6);
    EXPECT_NEAR(results[c].f[1], h2 / 1073741824.0 - 0.5, 1e-6);
  }
}

// At integer points the fractions, and so the eased weights, are zero, and noise3 reduces to the
// value of a single corner.
TEST(ShaderLibrary, Noise3IsTheLatticeValueAtLatticePoints) {
  std::vector<HarnessCase> inputs;
  for (int x = -3; x <= 3; ++x) {
    for (int y = -2; y <= 2; ++y) {
      for (int z = -2; z <= 2; ++z) inputs.push_back(floats(x, y, z));
    }
  }
  // The GPU's own lattice value, so that only the weights are under test in x; y compares the
  // value with the host's.
  std::vector<HarnessCase> results = runLibrary(
      "float k = dot(p.xyz, vec3(1.0, 57.0, 21.0));\n"
      "outF.x = noise3(p.xyz);\n"
      "outF.y = sin(cos(k) * k);",
      inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    const float* p = inputs[c].f;
    SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1] << ", " << p[2]);
    // Both sides are computed by the GPU, so the tolerance can be tight.
    EXPECT_NEAR(results[c].f[0], results[c].f[1], 1e-6);
    // The host comparison is looser because sin(cos(k) * k) multiplies the rounding error of the
    // cosine by the key, which reaches 3 + 114 + 42 = 159 here.
    EXPECT_NEAR(results[c].f[0], lattice(p[0] + 57.0 * p[1] + 21.0 * p[2]), 1e-3);
  }
}

TEST(ShaderLibrary, Noise3AndFbm3BetweenLatticePointsMatchTheHost) {
  const float points[][3] = {{0.5f, 0.5f, 0.5f},    {0.25f, -1.75f, 2.125f}, {-3.3f, 0.7f, 1.9f},
                             {5.01f, 4.99f, -2.5f}, {-0.01f, 0.0f, 0.01f},   {7.5f, -6.25f, 3.75f}};
  std::vector<HarnessCase> inputs;
  for (const auto& p : points) inputs.push_back(floats(p[0], p[1], p[2]));
  // fbm3 gets the point times 40 because its first octave scales by 0.06125: 0.5 becomes 20 and
  // then 1.225, so the samples spread over several cells instead of crowding around the origin.
  std::vector<HarnessCase> results =
      runLibrary("outF.x = noise3(p.xyz);\noutF.y = fbm3(p.xyz * 40.0);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    const float* p = points[c];
    SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1] << ", " << p[2]);
    EXPECT_NEAR(results[c].f[0], noise3Reference(p[0], p[1], p[2]), 1e-3);
    EXPECT_NEAR(results[c].f[1], fbm3Reference(p[0] * 40.0, p[1] * 40.0, p[2] * 40.0), 2e-3);
  }
}

// Distances a and b, the blend width r and the expected result, filled by position in the operator
// tables.
struct OperatorCase {
  float a, b, r, expected;
};

// The chamfer plane is (a + b + r) * sqrt(0.5), and the result is the larger of it and max(a, b).
// For (-0.1, -0.2, 0.5) the plane gives 0.141 and wins; for (-1, -2, 0.5) it gives about -1.77 and
// the plain -1 stays.
TEST(ShaderLibrary, IntersectChamferWithoutWidthIsPlainMax) {
  const OperatorCase cases[] = {
      {0.3f, -0.2f, 0.0f, 0.3f},
      {-0.4f, -0.1f, 0.0f, -0.1f},
      {-0.4f, -0.1f, -1.0f, -0.1f},
      {0.5f, 2.0f, -0.5f, 2.0f},
      {-0.05f, -0.06f, -1e-6f, -0.05f},
      // With a width: the chamfer plane cuts the corner, far inside it does not.
      {-0.1f, -0.2f, 0.5f, 0.2f * 0.70710678f},
      {-1.0f, -2.0f, 0.5f, -1.0f},
      {3.0f, -0.1f, 0.5f, 3.0f},
  };
  std::vector<HarnessCase> inputs;
  for (const OperatorCase& c : cases) inputs.push_back(floats(c.a, c.b, c.r));
  std::vector<HarnessCase> results = runLibrary("outF.x = intersectChamfer(p.x, p.y, p.z);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(testing::Message() << cases[c].a << ", " << cases[c].b << ", " << cases[c].r);
    // Zero and negative widths have to switch the chamfer off completely, so these rows ask for
    // the exact maximum and leave the expected column unread.
    if (cases[c].r <= 0) {
      EXPECT_EQ(results[c].f[0], std::fmax(cases[c].a, cases[c].b));
    } else {
      EXPECT_NEAR(results[c].f[0], cases[c].expected, 1e-6);
    }
  }
}

// Where both distances are below r, the result is r minus the length of (r - a, r - b). For (-0.3,
// 0.2, 0.5) that is 0.5 - |(0.8, 0.3)|, about -0.354.
TEST(ShaderLibrary, UnionRoundBlendsOnlyWhereBothAreWithinTheWidth) {
  const OperatorCase cases[] = {
      {0.1f, 0.2f, 0.5f, 0.0f},  // r - |(0.4, 0.3)| = 0
      {1.0f, 2.0f, 0.5f, 1.0f},  // both outside: plain min
      {0.5f, 0.5f, 0.5f, 0.5f},  // on the edge of the blend: not strictly inside
      {-0.3f, 0.2f, 0.5f, 0.5f - std::sqrt(0.64f + 0.09f)},
      {0.2f, 0.2f, 0.0f, 0.2f},                              // no width
      {-2.0f, 0.1f, 0.5f, 0.5f - std::sqrt(6.25f + 0.16f)},  // inside a, still within b's width
  };
  std::vector<HarnessCase> inputs;
  for (const OperatorCase& c : cases) inputs.push_back(floats(c.a, c.b, c.r));
  std::vector<HarnessCase> results = runLibrary("outF.x = unionRound(p.x, p.y, p.z);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(testing::Message() << cases[c].a << ", " << cases[c].b << ", " << cases[c].r);
    EXPECT_NEAR(results[c].f[0], cases[c].expected, 1e-6);
    // The blend may only add material, so the result must not exceed the plain minimum, even by
    // rounding.
    EXPECT_LE(results[c].f[0], std::fmin(cases[c].a, cases[c].b));
  }
}

TEST(ShaderLibrary, DistConeYMeasuresToTheNearestPartOfTheCone) {
  // Base radius 2 at y = 0, apex at y = 3; the slanted side's outward normal is (3, 2)/sqrt(13).
  const float side = std::sqrt(13.0f);
  // Expected values are signed, negative inside. At (0, 1, 0) the base is 1 away and the slanted
  // side 4 / sqrt(13), about 1.11, so the base decides and the result is -1.
  struct ConeCase {
    float x, y, z, expected;
  } cases[] = {
      {0, 3, 0, 0},                                            // apex
      {0, 0, 0, 0},                                            // centre of the base
      {1, 1.5f, 0, 0},                                         // middle of the side
      {1 + 0.5f * 3 / side, 1.5f + 0.5f * 2 / side, 0, 0.5f},  // half a unit off the side
      {0, -2, 0, 2},                                           // below the base
      {0, 8, 0, 5},                                            // above the apex
      {5, 0, 0, 3},                                            // beside the rim
      {0, 0, -5, 3},                                           // the same, turned about y
      {4, -1, 0, std::sqrt(5.0f)},                             // below and outside the rim
      {0, 1, 0, -1},                                           // inside, nearest the base
  };
  std::vector<HarnessCase> inputs;
  for (const ConeCase& c : cases) inputs.push_back(floats(c.x, c.y, c.z));
  std::vector<HarnessCase> results = runLibrary("outF.x = distConeY(p.xyz, 2.0, 3.0);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(testing::Message() << cases[c].x << ", " << cases[c].y << ", " << cases[c].z);
    EXPECT_NEAR(results[c].f[0], cases[c].expected, 1e-4);
  }
}

// Checks the cell number and the folded point for several sector counts, with the points near the
// angle where atan wraps as the delicate part. The host works from the known angle, so it needs no
// arctangent of its own.
TEST(ShaderLibrary, RepeatPolarFoldsTheSeamCellToPositive) {
  const double radius = 2.5;
  struct PolarInput {
    double n, angle;
  };
  std::vector<PolarInput> polar;
  for (int n : {4, 5, 6, 8}) {
    double sector = 2 * M_PI / n;
    for (int c = -n / 2; c <= n / 2; ++c) {
      // Offsets of 0.3 of a sector stay clear of the cell borders at 0.5, where rounding could
      // move a point into the neighbouring cell.
      for (double offset : {-0.3, 0.0, 0.3}) {
        double angle = (c + offset) * sector;
        // Angles outside the open range -pi..pi name a direction that already has another angle.
        // With n = 4, cell 2 plus 0.3 is 207 degrees, the same as -153, which cell -2 plus 0.3
        // supplies.
        if (std::fabs(angle) < M_PI) polar.push_back({static_cast<double>(n), angle});
      }
    }
    // These two points must stay next to each other in the list, above the seam first, because the
    // seam check below compares result c with result c + 1.
    polar.push_back({static_cast<double>(n), M_PI - 1e-3});   // just above the seam
    polar.push_back({static_cast<double>(n), -M_PI + 1e-3});  // just below it
  }
  std::vector<HarnessCase> inputs;
  for (const PolarInput& p : polar) {
    inputs.push_back(floats(static_cast<float>(radius * std::cos(p.angle)),
                            static_cast<float>(radius * std::sin(p.angle)), static_cast<float>(p.n)));
  }
  std::vector<HarnessCase> results = runLibrary(
      "vec2 v = p.xy;\n"
      "outF.x = repeatPolar(v, p.z);\n"
      "outF.yz = v;",
      inputs);
  ASSERT_EQ(results.size(), inputs.size());
  // Indexed directly by sector count, so the size has to exceed the largest n, which is 8.
  std::set<int> cells[9];
  for (size_t c = 0; c < inputs.size(); ++c) {
    const double n = polar[c].n;
    const double sector = 2 * M_PI / n;
    SCOPED_TRACE(testing::Message() << "n " << n << ", angle " << polar[c].angle);
    // Adding half a sector centres cell 0 on angle 0, so that floor yields the cell number.
    double shifted = polar[c].angle + sector / 2;
    double cell = std::floor(shifted / sector);
    // With even n the seam runs through the middle of a cell that floor numbers -n/2 on one side
    // and n/2 on the other; both become n/2. With n = 5 the numbers reach only -2 and 2, short of
    // 2.5, and stay apart.
    if (std::fabs(cell) >= n / 2) cell = std::fabs(cell);
    // The angle from the middle of the cell uses the unfolded floor, since cell may have changed
    // sign by now.
    double local = shifted - sector * std::floor(shifted / sector) - sector / 2;
    EXPECT_EQ(results[c].f[0], cell);
    EXPECT_NEAR(results[c].f[1], radius * std::cos(local), 1e-4);
    EXPECT_NEAR(results[c].f[2], radius * std::sin(local), 1e-4);
    cells[static_cast<int>(n)].insert(static_cast<int>(results[c].f[0]));
  }
  // Both sides of the seam land in the same cell when it is a cell's middle (even n).
  for (size_t c = 0; c + 1 < inputs.size(); ++c) {
    // The exact comparison of doubles works because the stored angle came from this same
    // expression.
    if (polar[c].angle == M_PI - 1e-3 && static_cast<int>(polar[c].n) % 2 == 0) {
      EXPECT_EQ(results[c].f[0], results[c + 1].f[0]) << "n " << polar[c].n;
    }
  }
  // Each n must produce exactly n distinct cells: even counts lose -n/2 to the fold, odd counts
  // stay symmetric about 0.
  EXPECT_EQ(cells[4], (std::set<int>{-1, 0, 1, 2}));
  EXPECT_EQ(cells[5], (std::set<int>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(cells[6], (std::set<int>{-2, -1, 0, 1, 2, 3}));
  EXPECT_EQ(cells[8], (std::set<int>{-3, -2, -1, 0, 1, 2, 3, 4}));
}

TEST(ShaderLibrary, HeatRampRunsFromBlackToWhite) {
  const float xs[] = {-1.0f, 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 2.0f};
  std::vector<HarnessCase> inputs;
  for (float x : xs) inputs.push_back(floats(x));
  std::vector<HarnessCase> results = runLibrary("outF.xyz = heatRamp(p.x);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(xs[c]);
    double t = std::fmin(std::fmax(xs[c], 0.0), 1.0);
    // The sine turns negative beyond t = 1 / 1.75, about 0.571, and the power term takes over. At
    // t = 1 the sine is about -0.707 and the power is 1, which is what makes the end white.
    double blue = std::fmax(std::sin(M_PI * 1.75 * t), std::pow(t, 12.0));
    EXPECT_NEAR(results[c].f[0], std::sqrt(t), 1e-5);
    EXPECT_NEAR(results[c].f[1], t * t * t, 1e-5);
    EXPECT_NEAR(results[c].f[2], std::fmin(std::fmax(blue, 0.0), 1.0), 1e-5);
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(results[0].f[k], 0.0f);          // below 0 clamps to black
    EXPECT_NEAR(results[8].f[k], 1.0f, 1e-6);  // above 1 clamps to white
  }
}

// The scalar overload sees p.x alone and the vector one all of p.xyz, so a NaN in z must set the
// second flag but not the first.
TEST(ShaderLibrary, IsBadFlagsInfinityAndNanPerComponent) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct BadCase {
    HarnessCase input;
    int scalarBad, vectorBad;
  } cases[] = {
      {floats(1, 2, 3), 0, 0},   {floats(1e30f, 1e30f, 1e30f), 0, 0},  // finite, though its square is not
      {floats(inf, 0, 0), 1, 1}, {floats(-inf, 0, 0), 1, 1},
      {floats(nan, 0, 0), 1, 1}, {floats(0, 0, nan), 0, 1},
  };
  std::vector<HarnessCase> inputs;
  for (const BadCase& c : cases) inputs.push_back(c.input);
  std::vector<HarnessCase> results =
      runLibrary("outI.x = isBad(p.x) ? 1 : 0;\noutI.y = isBad(p.xyz) ? 1 : 0;", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    // Traced by index because several rows hold infinities or NaNs in place of distinguishable
    // numbers.
    SCOPED_TRACE(c);
    EXPECT_EQ(results[c].i[0], cases[c].scalarBad);
    EXPECT_EQ(results[c].i[1], cases[c].vectorBad);
  }
}

// Known values of the other distance functions and domain operators, worked out from their
// geometry. Case k of the snippet below evaluates one function of p into outF.
TEST(ShaderLibrary, DistancesAndDomainOperatorsGiveTheirGeometricValues) {
  // In the rounded octahedron row the point projects 2 onto one face normal and 2/3 onto the three
  // others. With exponent 2 the distance is the root of the summed squares, sqrt(4 + 3 * 4 / 9),
  // less the radius 1, about 1.309.
  const float root3 = std::sqrt(3.0f);
  const float phi = std::sqrt(5.0f) * 0.5f + 0.5f;
  // The test point is this value times (0, phi, 1). Its projection on the normalised direction is
  // the value times sqrt(phi * phi + 1), which is 1.5, leaving 0.5 beyond a face at distance 1.
  const float dodecahedronFace = 1.5f / std::sqrt(phi * phi + 1);  // along direction 13, 0.5 outside
  // Entries of expected left out of a row are zero. They are compared too, and match because outF
  // starts at zero and a case writes only the components it uses.
  struct KnownCase {
    int function;
    float x, y, z;
    float expected[3];  // outF.x, then outF.y and outF.z where the function moves a point
    const char* what;
  } cases[] = {
      {0, 2, 0, 0, {1}, "distBox beside a face"},
      {0, 2, 3, 0, {std::sqrt(2.0f)}, "distBox beside an edge"},
      {0, 0, 0, 0, {-1}, "distBox at the centre"},
      {1, 2, 3, 0, {1}, "distBoxCheap beside an edge takes the largest component"},
      {2, 0, 3, 0, {1}, "distBox2 beside a side"},
      {2, 0.5f, 0.5f, 0, {-0.5f}, "distBox2 inside"},
      {3, 3, 0, 0, {2}, "distCylinderY beside the side"},
      {3, 0, 5, 0, {3}, "distCylinderY above the cap"},
      {4, 2, 0, 0, {1.5f}, "distCapsuleY beside the side"},
      {4, 0, 3, 0, {1.5f}, "distCapsuleY above the round end"},
      {4, 0, 1.5f, 0, {0}, "distCapsuleY on the tip"},
      {5, 0, 0, 2, {1}, "distHexPrism beside a face"},
      {5, 0, 1, 0, {0.5f}, "distHexPrism above the cap"},
      {6, root3, 0, 0, {0}, "distOctahedron on a vertex"},
      {6, 0, 0, 0, {-1}, "distOctahedron at the centre"},
      {7, 2 / root3, 2 / root3, 2 / root3, {std::sqrt(4 + 3 * 4 / 9.0f) - 1}, "rounded octahedron, e = 2"},
      {8, 0, dodecahedronFace * phi, dodecahedronFace, {0.5f}, "distDodecahedron off a face"},
      {9, 0, 0, 0, {-1}, "distIcosahedron at the centre"},
      {10, 2, 0, 0, {1}, "distTruncOctahedron beside a square face"},
      {11, 2.6f, 0, 0, {1, 0.6f}, "repeat1 cell and position"},
      {11, -1.2f, 0, 0, {-1, 0.8f}, "repeat1 below zero"},
      {12, 7.2f, 0, 0, {1, 5.2f}, "repeat1Clamped beyond the last cell"},
      {12, -9.0f, 0, 0, {-1, -7.0f}, "repeat1Clamped before the first cell"},
      {13, -3, 1, 0, {-1, 2, 0}, "mirrorOctant keeps the sign it folded away"},
      {13, 1, -4, 0, {1, 3, 0}, "mirrorOctant folds across the diagonal"},
      {14, -0.1f, -0.2f, 0, {0}, "intersectRound inside both"},
      {15, -0.1f, 0.2f, 0, {0.2f * 0.70710678f}, "subtractChamfer"},
      {16, 1, 1, 1, {1}, "luminance of white"},
      {16, -1, 0, 0, {0}, "luminance never negative"},
      {17, 0, 0, 0, {1}, "signNonZero of zero"},
      {17, -2, 0, 0, {-1}, "signNonZero below zero"},
      {18, 1, 0, 0, {0, 0.70710678f, -0.70710678f}, "rotate45"},
      {19, 1, 0, 0, {0, 0, -1}, "ROTATE a quarter turn"},
  };
  std::vector<HarnessCase> inputs;
  for (const KnownCase& c : cases) {
    HarnessCase input = floats(c.x, c.y, c.z);
    // The integer picks the switch case, so function numbers here and in the snippet have to be
    // changed together.
    input.i[0] = c.function;
    inputs.push_back(input);
  }
  // v and x are local copies that the domain operators move in place, which lets the snippet
  // return the moved position. For repeat1 with size 2, 2.6 lies in cell 1 and moves to 0.6.
  std::vector<HarnessCase> results = runLibrary(
      "vec2 v = p.xy;\n"
      "float x = p.x;\n"
      "switch (n.x) {\n"
      "  case 0: outF.x = distBox(p.xyz, vec3(1.0, 2.0, 3.0)); break;\n"
      "  case 1: outF.x = distBoxCheap(p.xyz, vec3(1.0, 2.0, 3.0)); break;\n"
      "  case 2: outF.x = distBox2(p.xy, vec2(1.0, 2.0)); break;\n"
      "  case 3: outF.x = distCylinderY(p.xyz, 1.0, 2.0); break;\n"
      "  case 4: outF.x = distCapsuleY(p.xyz, 0.5, 1.0); break;\n"
      "  case 5: outF.x = distHexPrism(p.xyz, vec2(1.0, 0.5)); break;\n"
      "  case 6: outF.x = distOctahedron(p.xyz, 1.0); break;\n"
      "  case 7: outF.x = distOctahedron(p.xyz, 1.0, 2.0); break;\n"
      "  case 8: outF.x = distDodecahedron(p.xyz, 1.0); break;\n"
      "  case 9: outF.x = distIcosahedron(p.xyz, 1.0); break;\n"
      "  case 10: outF.x = distTruncOctahedron(p.xyz, 1.0); break;\n"
      "  case 11: outF.x = repeat1(x, 2.0); outF.y = x; break;\n"
      "  case 12: outF.x = repeat1Clamped(x, 2.0, -1.0, 1.0); outF.y = x; break;\n"
      "  case 13: outF.x = mirrorOctant(v, vec2(1.0)).x; outF.yz = v; break;\n"
      "  case 14: outF.x = intersectRound(p.x, p.y, 0.5); break;\n"
      "  case 15: outF.x = subtractChamfer(p.x, p.y, 0.5); break;\n"
      "  case 16: outF.x = luminance(p.xyz); break;\n"
      "  case 17: outF.x = signNonZero(p.x); break;\n"
      "  case 18: rotate45(v); outF.yz = v; break;\n"
      "  case 19: ROTATE(v, PI * 0.5); outF.yz = v; break;\n"
      "}",
      inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(cases[c].what);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(results[c].f[k], cases[c].expected[k], 1e-5) << "component " << k;
  }
}

// The blends only add material near both surfaces: outside the width they are plain min (or
// plain subtraction), inside they never exceed it.
TEST(ShaderLibrary, StairsAndColumnsBlendOnlyWithinTheirWidth) {
  const float pairs[][2] = {{0.3f, 5.0f}, {5.0f, 0.3f},  {2.0f, 3.0f},
                            {0.1f, 0.1f}, {0.2f, 0.05f}, {-0.1f, 0.3f}};
  std::vector<HarnessCase> inputs;
  for (const auto& pair : pairs) inputs.push_back(floats(pair[0], pair[1]));
  std::vector<HarnessCase> results = runLibrary(
      "outF.x = unionStairs(p.x, p.y, 0.5, 4.0);\n"
      "outF.y = unionColumns(p.x, p.y, 0.5, 3.0);\n"
      "outF.z = subtractColumns(-p.x, p.y, 0.5, 3.0);",
      inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    const float a = pairs[c][0], b = pairs[c][1];
    SCOPED_TRACE(testing::Message() << a << ", " << b);
    // A pair counts as outside once either distance reaches the width of 0.5, which covers the
    // first three pairs.
    const bool outside = a >= 0.5f || b >= 0.5f;
    for (int k = 0; k < 3; ++k) {
      // subtractColumns(-a, b) is the mirror image of a union of a and b.
      const float blended = k == 2 ? -results[c].f[k] : results[c].f[k];
      // Plain subtraction gives max(-a, -b), which is -min(a, b): the pair (2, 3) yields -2, and
      // after the sign change the same bound of 2 serves all three operators.
      if (outside) {
        EXPECT_NEAR(blended, std::fmin(a, b), 1e-6) << "operator " << k;
      } else {
        // A plain minimum would pass this bound as well, so the checks after the loop demand that
        // the pair (0.1, 0.1) really drops below zero for both unions.
        EXPECT_LE(blended, std::fmin(a, b) + 1e-6f) << "operator " << k;
      }
    }
  }
  // Well inside the width the blends do cut in.
  EXPECT_LT(results[3].f[0], 0.0f);
  EXPECT_LT(results[3].f[1], 0.0f);
}

// When both ends coincide the segment has no length, so projecting onto it would divide zero by
// zero unless handled. The first snippet line tests that; the second uses a proper segment of
// length 2 as a control.
TEST(ShaderLibrary, DistSegmentWithMeetingEndsIsThePointDistance) {
  std::vector<HarnessCase> inputs = {floats(4, 6, 3), floats(1, 2, 3), floats(0, 3, 3)};
  std::vector<HarnessCase> results = runLibrary(
      "outF.x = distSegment(p.xyz, vec3(1.0, 2.0, 3.0), vec3(1.0, 2.0, 3.0));\n"
      "outF.y = distSegment(p.xyz, vec3(1.0, 2.0, 3.0), vec3(1.0, 4.0, 3.0));",
      inputs);
  ASSERT_EQ(results.size(), inputs.size());
  // From (1, 2, 3) to (4, 6, 3) the offset is (3, 4, 0), whose length is 5.
  EXPECT_NEAR(results[0].f[0], 5.0f, 1e-5);
  // The point sits on the degenerate segment itself; a NaN would fail this comparison, as it
  // equals nothing.
  EXPECT_EQ(results[1].f[0], 0.0f);
  EXPECT_NEAR(results[0].f[1], std::sqrt(9.0f + 4.0f), 1e-5);  // nearest the upper end
  EXPECT_NEAR(results[2].f[1], 1.0f, 1e-5);                    // beside the segment's middle
}

}  // namespace
