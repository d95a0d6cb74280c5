// firefly_filter_test.cpp — program 30 in its four modes against a host reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/occlusion/filter_fixture.h"

namespace {

// Runs the firefly filter over noise with a few very bright pixels and compares each mode with a
// host version. reference limits a pixel to the weighted mean of its diagonal neighbours, and
// higher modes leave out the brightest of them. The test is parameterized by mode, so each value
// uploads the image and draws once.
constexpr int width = 12, height = 8;

float maxComponent(const Texel& t) { return std::max({t[0], t[1], t[2]}); }
double luminance(const Texel& t) { return std::max(0.0, 0.2126 * t[0] + 0.7152 * t[1] + 0.0722 * t[2]); }

Texel reference(const Image& in, int x, int y, float mode) {
  Texel centre = in.at(x, y);
  if (mode < 1) return centre;
  Texel n[4];
  // Bit 0 of i picks the x side and bit 1 the y side. At a corner, clamping makes the pixel its
  // own neighbour, so the firefly at (0, 0) enters its own mean in mode 1.
  for (int i = 0; i < 4; ++i) n[i] = in.clamped(x + ((i & 1) ? 1 : -1), y + ((i & 2) ? 1 : -1));
  int order[4] = {0, 1, 2, 3};
  // A stable sort lets the lower index win a tie, so the choice of dropped neighbour is
  // repeatable.
  std::stable_sort(order, order + 4, [&](int a, int b) { return maxComponent(n[a]) > maxComponent(n[b]); });
  int largest = order[0], second = order[1];
  double sum[3] = {}, total = 0;
  for (int i = 0; i < 4; ++i) {
    if (mode >= 2 && i == largest) continue;
    if (mode >= 3 && i == second) continue;
    // Bright neighbours count less: {30, 2, 1} has luminance 7.88 and weight 0.11. At least two
    // neighbours remain in every mode, so total stays positive.
    double w = 1 / (1 + luminance(n[i]));
    for (int c = 0; c < 3; ++c) sum[c] += w * n[i][c];
    total += w;
  }
  Texel result = centre;
  for (int c = 0; c < 3; ++c) {
    double v = centre[c];
    if (mode >= 3) v = std::min(v, 2.0 * maxComponent(n[second]));
    // The minimum can only darken a channel; alpha keeps the centre's value.
    result[c] = static_cast<float>(std::min(v, sum[c] / total));
  }
  return result;
}

// Soft colours with a few fireflies, distances in alpha.
Image fireflies() {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at(x, y) = {hashUnit(x, y, 1), hashUnit(x, y, 2), hashUnit(x, y, 3), 10 + static_cast<float>(x)};
  image.at(5, 4) = {50, 40, 60, 3};
  image.at(6, 5) = {30, 2, 1, 4};
  image.at(0, 0) = {20, 20, 20, 5};
  return image;
}

class FireflyFilterTest : public testing::TestWithParam<float> {
 protected:
  static void SetUpTestSuite() { startFilterTests({programFireflyFilter}); }
};

// 0.5 checks that modes below 1 leave the image unchanged.
INSTANTIATE_TEST_SUITE_P(Modes, FireflyFilterTest, testing::Values(0.0f, 0.5f, 1.0f, 2.0f, 3.0f));

TEST_P(FireflyFilterTest, MatchesTheHostReference) {
  float mode = GetParam();
  Image in = fireflies();
  GLuint texture = uploadImage(in);
  useBuiltIn(programFireflyFilter);
  gl.glUniform1f(10, mode);
  Image out = runFullScreen(programFireflyFilter, {texture}, width, height)[0];
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << " mode " << mode);
      Texel expected = reference(in, x, y, mode);
      // The tolerance grows with the value: about 0.005 for a channel of 50.
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(out.at(x, y)[c], expected[c], 1e-4 * (1 + std::abs(expected[c])));
    }
  }
  if (mode >= 1) {
    // In mode 1 the bright diagonal neighbour at (6, 5) still counts in the mean; from mode 2 on
    // it is left out and the firefly falls to the level of the soft colours around it.
    EXPECT_LT(maxComponent(out.at(5, 4)), mode >= 2 ? 1.0f : 10.0f);
    EXPECT_FLOAT_EQ(out.at(5, 4)[3], 3.0f) << "the reflection distance passes through";
  } else {
    EXPECT_FLOAT_EQ(out.at(5, 4)[0], 50.0f);
  }
  glDeleteTextures(1, &texture);
}

}  // namespace
