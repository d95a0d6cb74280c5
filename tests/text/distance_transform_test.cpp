// distance_transform_test.cpp — distance transforms against known values and a brute-force
// reference, and the signed distance a text layer carries in alpha.
#include "text/distance_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/memory.h"

namespace {

// Checks the transforms against the rule they follow: each cell becomes the smallest sum of a
// seed's value and the squared distance to that seed. The 1D cases are worked out by hand, the 2D
// grids are compared with a search over all seeds. The signed distance tests draw a block in red
// and read the result from alpha. A cell holding this value has no seed; it is so large that
// adding a grid's squared distances does not change it as a float.
constexpr float far = 1e20f;

std::vector<float> transform1D(const std::vector<float>& f) {
  // The transform returns a block the caller owns, so the values are copied out before it is
  // freed.
  float* d = distanceTransform1D(f.data(), static_cast<int>(f.size()));
  std::vector<float> result(d, d + f.size());
  memFree(d);
  return result;
}

TEST(DistanceTransform1D, KnownLowerEnvelopes) {
  struct Case {
    std::vector<float> f, expected;
  };
  // In the first case cell 1 is 1 + 1 = 2 from the left seed and 1 + 4 = 5 from the right one, so
  // 2 wins.
  const Case cases[] = {
      {{1, far, far, 1}, {1, 2, 2, 1}},
      {{far, 1, far}, {2, 1, 2}},
      {{0}, {0}},
      {{far, far, 0, far, far, far}, {4, 1, 0, 1, 4, 9}},
      {{5, 0, 5}, {1, 0, 1}},  // a low parabola hides the high ones next to it
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(transform1D(c.f), c.expected);
}

TEST(DistanceTransform1D, ValuesFurtherApartThanTheFirstBoundaryStayInBounds) {
  // The second parabola lies below the first everywhere; its boundary falls below -1e20.
  EXPECT_EQ(transform1D({1e30f, -1e30f}), (std::vector<float>{-1e30f, -1e30f}));
  std::vector<float> d = transform1D({1e30f, -1e30f, 0, 1e30f});
  // The winning value is -1e30 + 1, which rounds back to -1e30 in a float, so exact comparison
  // holds.
  EXPECT_EQ(d[0], -1e30f);
  EXPECT_EQ(d[1], -1e30f);
}

TEST(DistanceTransform1D, EmptyInputGivesABlockToFree) {
  // Even with no cells the result is a real block, so callers can free it without a special case.
  float* d = distanceTransform1D(nullptr, 0);
  EXPECT_NE(d, nullptr);
  memFree(d);
}

TEST(DistanceTransform2D, MatchesBruteForceOnRandomGrids) {
  std::mt19937 random(20261218);
  // Unequal sides would expose swapped width and height; the single row and single column leave
  // one direction with nothing to do.
  const int sizes[][2] = {{17, 11}, {8, 23}, {1, 9}, {12, 1}, {32, 32}};
  for (const auto& size : sizes) {
    int width = size[0], height = size[1];
    std::vector<float> grid(static_cast<size_t>(width) * height);
    std::uniform_real_distribution<float> chance(0, 1);
    // About 8 cells in 100 are seeds, half of them 0 and half 1, so seed values count as well as
    // distances.
    for (float& v : grid) v = chance(random) < 0.08f ? (chance(random) < 0.5f ? 0.0f : 1.0f) : far;
    // Without this a 1 x 9 grid would have no seed nearly half the time, and the search below
    // would end with its starting value.
    grid[random() % grid.size()] = 1;  // at least one seed
    std::vector<float> result = grid;
    distanceTransform2D(result.data(), width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double best = 1e30;
        for (int sy = 0; sy < height; ++sy)
          for (int sx = 0; sx < width; ++sx) {
            float seed = grid[sy * width + sx];
            if (seed >= far) continue;
            double d = seed + double(x - sx) * (x - sx) + double(y - sy) * (y - sy);
            if (d < best) best = d;
          }
        EXPECT_FLOAT_EQ(result[y * width + x], static_cast<float>(best))
            << width << "x" << height << " at (" << x << ", " << y << ")";
      }
  }
}

TEST(DistanceTransform2D, GridWithoutSeedsStaysFar) {
  std::vector<float> grid(6 * 5, far);
  distanceTransform2D(grid.data(), 6, 5);
  for (float v : grid) EXPECT_FLOAT_EQ(v, far);
}

// A width x height RGBA image whose red is 1 inside the given rectangle.
std::vector<float> imageWithBlock(int width, int height, int x0, int y0, int x1, int y1) {
  std::vector<float> pixels(static_cast<size_t>(width) * height * 4, 0.0f);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) pixels[(static_cast<size_t>(y) * width + x) * 4] = 1;
  return pixels;
}

TEST(SignedDistance, PositiveOutsideNegativeInsideScaledByTheLargestOutsideDistance) {
  const int width = 40, height = 30;
  std::vector<float> pixels = imageWithBlock(width, height, 10, 8, 25, 20);
  writeSignedDistance(pixels.data(), width, height);
  auto alpha = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3]; };
  // The farthest outside pixel is the corner (39, 29): (14, 9) from the block's corner (25, 20).
  float largest = std::sqrt(1.0f + 14 * 14 + 9 * 9);
  // The largest outside value is sqrt(278), about 16.67; dividing by it brings the farthest corner
  // to exactly 1.
  float b = 1.0f / largest;
  EXPECT_FLOAT_EQ(alpha(39, 29), 1.0f);
  EXPECT_FLOAT_EQ(alpha(26, 21), std::sqrt(3.0f) * b) << "diagonal neighbour of the corner";
  EXPECT_FLOAT_EQ(alpha(9, 14), std::sqrt(2.0f) * b) << "just outside: sqrt(1 + 1)";
  EXPECT_FLOAT_EQ(alpha(10, 14), -std::sqrt(2.0f) * b) << "just inside";
  // The nearest outside pixels are 7 away, in rows 7 and 21; columns 9 and 26 are 8 and 9 away.
  EXPECT_FLOAT_EQ(alpha(17, 14), -std::sqrt(1.0f + 7 * 7) * b) << "deep inside";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Both ends of the rectangle belong to the block, as in imageWithBlock: 16 x 13 pixels.
      bool inside = x >= 10 && x <= 25 && y >= 8 && y <= 20;
      if (inside)
        EXPECT_LT(alpha(x, y), 0.0f) << x << ", " << y;
      else
        EXPECT_GT(alpha(x, y), 0.0f) << x << ", " << y;
    }
  // Red, green and blue are left as they were.
  EXPECT_EQ(pixels[(14 * width + 17) * 4], 1.0f);
  EXPECT_EQ(pixels[(14 * width + 17) * 4 + 1], 0.0f);
}

TEST(SignedDistance, NaNRedCountsAsOutsideAndNoAlphaIsNaN) {
  const int width = 12, height = 9;
  std::vector<float> pixels = imageWithBlock(width, height, 3, 3, 6, 5);
  // Pixel 0 lies outside the block, so a positive alpha there shows that the NaN was taken as
  // outside.
  pixels[0] = std::nanf("");
  writeSignedDistance(pixels.data(), width, height);
  for (int i = 0; i < width * height; ++i) EXPECT_FALSE(std::isnan(pixels[i * 4 + 3])) << i;
  EXPECT_GT(pixels[3], 0.0f);
}

}  // namespace
