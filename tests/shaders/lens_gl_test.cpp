// lens_gl_test.cpp — the lens effects against host references: chromatic aberration (program 22)
// against the twelve tinted, radially scaled copies it stands for, at a weak strength, where the
// program reads each channel once for all twelve, as at a strong one, where it reads every copy;
// and the two-input streak glare (program 32) at a quarter of its pictures' size against its
// full sums of taps, read from the level whose texels are its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"

namespace {

constexpr int width = 64, height = 36;

// A ramp along x, steep and different in each channel, so that a copy read a hundredth of a
// pixel off its place, or one channel read at another's, shows; bilinear reads of it are exact.
constexpr float slope[3] = {1.0f, -0.5f, 0.25f}, offset[3] = {0.0f, 40.0f, 3.0f};

float rampAt(int channel, double x) { return static_cast<float>(slope[channel] * x + offset[channel]); }

// The twelve copies' sum at pixel (x, y), each copy read at its own place.
void twelveCopies(float strength, int x, int y, double (&out)[3]) {
  double aspect = static_cast<double>(width) / height;
  double px = ((x + 0.5) / width - 0.5) * aspect, py = (y + 0.5) / height - 0.5;
  double r = std::hypot(px, py);
  for (double& c : out) c = 0;
  for (int i = 1; i <= 12; ++i) {
    double k = -(i - 1) / 12.0 * strength;
    double qx = px * (1 + k * r * 0.01);
    double u = qx / aspect + 0.5;
    double place = 0.4 * i / 13.0 + 0.35;
    const double centres[3] = {0.65, 0.55, 0.45};
    for (int c = 0; c < 3; ++c) {
      double t = std::clamp(std::abs(place - centres[c]) / 0.1, 0.0, 1.0);
      double w = 4 * (1 - t * t * (3 - 2 * t));
      out[c] += w * rampAt(c, u * width - 0.5) / 12.0;
    }
  }
}

struct AberrationCase {
  const char* name;
  float strength;
};

void PrintTo(const AberrationCase& c, std::ostream* os) { *os << c.name; }

class Aberration : public testing::TestWithParam<AberrationCase> {};

// 0.15 keeps every copy within a sixteenth of a pixel of the others at this size, so the
// program takes its three-read sum; 20 spreads them over pixels, and each is read.
INSTANTIATE_TEST_SUITE_P(Strengths, Aberration,
                         testing::Values(AberrationCase{"Weak", 0.15f}, AberrationCase{"Strong", 20.0f}),
                         [](const testing::TestParamInfo<AberrationCase>& info) { return info.param.name; });

TEST_P(Aberration, IsTheSumOfItsTwelveTintedCopies) {
  const AberrationCase& k = GetParam();
  HarnessImage picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) picture.at(x, y)[c] = rampAt(c, x);
  GLuint program = buildBuiltInProgram(programChromaticAberration);
  ASSERT_NE(program, 0u);
  GLuint source = createInputTexture(picture);
  gl.glUseProgram(program);
  gl.glUniform1f(aberrationStrengthLocation, k.strength);
  std::vector<HarnessImage> out = drawFullScreen(program, width, height, 1, {{0, source}});
  ASSERT_EQ(out.size(), 1u);
  // The copies move toward the centre, so from two pixels in every read lies inside the ramp.
  for (int y = 2; y < height - 2; ++y) {
    for (int x = 2; x < width - 2; ++x) {
      double expected[3];
      twelveCopies(k.strength, x, y, expected);
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(out[0].at(x, y)[c], expected[c], 2e-3) << "pixel " << x << ", " << y << " channel " << c;
    }
  }
  glDeleteTextures(1, &source);
  gl.glDeleteProgram(program);
}

// The streak of one bright texel of the picture (red) and one of the bloom (green) along a row
// of a 160 x 2 pass over pictures of 640 x 8 read at their level 2, every tap of the default
// radius of 100 pixels counted on the host.
TEST(StreakGlare, IsTheFullWeightedSumOfTheTapsOfBothPicturesAtTheLevelOfItsPixels) {
  constexpr int passWidth = 160, passHeight = 2, imageTexel = 80, bloomTexel = 60;
  constexpr double radius = 100;
  // Levels 0 and 1 stay black, so a read of another level than 2 shows.
  auto chain = [&](int bright, int channel) {
    std::vector<HarnessImage> levels = {HarnessImage(640, 8), HarnessImage(320, 4), HarnessImage(160, 2)};
    for (int y = 0; y < 2; ++y) levels[2].at(bright, y)[channel] = 1;
    return levels;
  };
  GLuint image = createInputTexture(chain(imageTexel, 0)), bloom = createInputTexture(chain(bloomTexel, 1));
  GLuint program = buildBuiltInProgram(programStreakGlare2);
  ASSERT_NE(program, 0u);
  gl.glUseProgram(program);
  gl.glUniform2f(pixelSizeLocation, 1.0f / passWidth, 1.0f / passHeight);
  std::vector<HarnessImage> out = drawFullScreen(program, passWidth, passHeight, 1, {{1, image}, {2, bloom}});
  ASSERT_EQ(out.size(), 1u);
  auto wide = [&](int i) { return std::pow(1 - std::abs(i) / radius, 3); };
  std::vector<double> red(passWidth), green(passWidth);
  double peak = 0;
  for (int x = 0; x < passWidth; ++x) {
    double total = 0;
    // The taps that lie on the screen: uv.x + i / width within 0 to 1.
    for (int i = std::max(-100, -x); i <= std::min(100, passWidth - 1 - x); ++i)
      total += wide(i) + 10 * std::pow(wide(i), 4);
    red[x] = std::abs(imageTexel - x) <= 100 ? 0.05 * wide(imageTexel - x) / total : 0;
    green[x] = std::abs(bloomTexel - x) <= 100 ? 0.05 * 10 * std::pow(wide(bloomTexel - x), 4) / total : 0;
    peak = std::max({peak, red[x], green[x]});
  }
  // Within a thousandth of the brightest value: the narrow streak's taps past half the radius,
  // each under 1/4000 of its centre's, are left out.
  for (int x = 0; x < passWidth; ++x) {
    EXPECT_NEAR(out[0].at(x, 1)[0], red[x], 1e-3 * peak) << "pixel " << x;
    EXPECT_NEAR(out[0].at(x, 1)[1], green[x], 1e-3 * peak) << "pixel " << x;
  }
  GLuint textures[2] = {image, bloom};
  glDeleteTextures(2, textures);
  gl.glDeleteProgram(program);
}

}  // namespace
