// lens_gl_test.cpp — chromatic aberration (program 22) against the twelve tinted, radially scaled
// copies it stands for, computed on the host: at a weak strength, where the program reads each
// channel once for all twelve, as at a strong one, where it reads every copy.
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

}  // namespace
