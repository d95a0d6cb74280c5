// tone_map_gl_test.cpp — program 25 against a host reference: with every grading step at rest
// what reaches the window is the filmic curve of the picture, sRGB encoded; then lift, gamma,
// gain, saturation, split toning, vignette and fade, each moved on its own.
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

// Draws small HDR pictures through program 25 and compares each output pixel with the same
// arithmetic done on the host: filmicCurve(), then grade() in the grading cases, then srgb(). Both
// tests need one order: quietToneMap() builds the program and makes it current, the test sets its
// uniforms, and drawFullScreen() renders. The curve test leaves the grading uniforms as the
// program starts with them, and the grading test does the same with the curve, so the defaults
// here must equal the program's own starting values.
struct FilmicCurve {
  float power = 1, a = 0.15f, b = 0.40f, c = 0.16f, d = 1.0f, e = 0.025f, f = 0.25f, white = 8.0f;
};

double filmic(const FilmicCurve& k, double x) {
  // The subtracted e / f is the fraction's value at x = 0, so black maps to 0: by default 0.025 /
  // 0.25 - 0.1. Neither d nor f may be zero.
  return (x * (k.a * x + k.c * k.b) + k.d * k.e) / (x * (k.a * x + k.b) + k.d * k.f) - k.e / k.f;
}

double filmicCurve(const FilmicCurve& k, double x) {
  // The power is applied to the input but not to the white point. In the moved case the curve
  // reaches 1 where x to the power 1.3 is 11.2, at x of about 6.4.
  return filmic(k, std::pow(x, k.power)) / filmic(k, k.white);
}

double srgb(double c) { return c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// Program 25 built and current with dither, both glows and the eye's glare off.
GLuint quietToneMap() {
  GLuint program = buildBuiltInProgram(programToneMap);
  if (!program) return 0;
  // glUniform1f acts on the program in use, so this comes before the settings here and those the
  // callers add.
  gl.glUseProgram(program);
  gl.glUniform1f(bloomMixLocation, 0);
  gl.glUniform1f(glareSwitchLocation, 0);
  gl.glUniform1f(eyeGlareLocation, 0);
  gl.glUniform1f(ditherLocation, 0);
  return program;
}

struct CurveCase {
  const char* name;
  FilmicCurve curve;
};

void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

class ToneMapCurve : public testing::TestWithParam<CurveCase> {};

INSTANTIATE_TEST_SUITE_P(Curves, ToneMapCurve,
                         testing::Values(CurveCase{"defaults", {}},
                                         CurveCase{"every parameter moved",
                                                   {1.3f, 0.22f, 0.3f, 0.1f, 0.2f, 0.02f, 0.3f, 11.2f}}),
                         [](const testing::TestParamInfo<CurveCase>& info) {
                           // Test names take only letters, digits and underscores, so a case name
                           // with spaces cannot serve. A third case needs its own name here, as
                           // duplicates are refused.
                           return info.index == 0 ? std::string("Defaults") : std::string("Moved");
                         });

// Dither, both glows and the eye's glare off; lift, gamma, gain, saturation, split toning,
// vignette and fade at their rest values, which leave a colour between 0 and 1 as it is.
TEST_P(ToneMapCurve, WithGradingAtRestTheWindowGetsTheFilmicCurveSrgbEncoded) {
  const FilmicCurve& k = GetParam().curve;
  const int width = 16, height = 4;
  // HDR values from very dark (the linear sRGB segment) to well past white, per channel apart.
  HarnessImage picture(width, height);
  std::vector<double> values;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float* p = picture.at(x, y);
      // Each pixel is 1.9 to the power 0.3, about 1.21, times the one before: from 0.0005 at the
      // first to about 93 at the 64th.
      float v = 0.0005f * std::pow(1.9f, static_cast<float>(x + width * y) * 0.3f);
      p[0] = v;
      p[1] = v * 0.5f;
      p[2] = v * 0.25f + 0.002f;
      p[3] = 1;
    }
  }
  GLuint program = quietToneMap();
  ASSERT_NE(program, 0u);
  gl.glUniform1f(filmicPowerLocation, k.power);
  const float parameters[6] = {k.a, k.b, k.c, k.d, k.e, k.f};
  // The six parameters sit at consecutive locations, so the array has to keep the order a to f.
  for (int i = 0; i < 6; ++i) gl.glUniform1f(filmicFirstLocation + i, parameters[i]);
  gl.glUniform1f(whitePointLocation, k.white);

  GLuint image = createInputTexture(picture);
  std::vector<HarnessImage> out = drawFullScreen(program, width, height, 1, {{1, image}});
  ASSERT_EQ(out.size(), 1u);
  int linearSegment = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        double mapped = filmicCurve(k, picture.at(x, y)[channel]);
        if (mapped >= 0.9999 || mapped <= 0.000001) continue;  // split toning clamps these
        if (mapped < 0.0031308) ++linearSegment;
        double expected = srgb(mapped);
        EXPECT_NEAR(out[0].at(x, y)[channel], expected, 2e-4 + 1e-4 * expected)
            << "pixel " << x << ", " << y << " channel " << channel << " from " << picture.at(x, y)[channel];
      }
    }
  }
  EXPECT_GT(linearSegment, 3) << "the picture reaches the linear part of the sRGB encoding";
  glDeleteTextures(1, &image);
  gl.glDeleteProgram(program);
}

// Grading uniforms, each case moving some of them from their rest values.
struct Grading {
  float lift[3] = {0, 0, 0}, gamma[3] = {1, 1, 1}, gain[3] = {1, 1, 1};
  float saturation = 1;
  float splitA[3] = {1, 1, 1}, splitB[3] = {1, 1, 1}, splitAngle = 0, splitStrength = 0;
  float vignetteSize = 0, vignettePower = 0;
  float fade[4] = {0, 0, 0, 0};
};

struct GradingCase {
  const char* name;
  Grading grading;
};

void PrintTo(const GradingCase& c, std::ostream* os) { *os << c.name; }

// Starts from the rest values and applies one change. The name also becomes the test name, so it
// may hold no spaces.
GradingCase gradingCase(const char* name, void (*change)(Grading&)) {
  GradingCase c{name, {}};
  change(c.grading);
  return c;
}

// The grading steps of the program on one linear colour after the filmic curve, at uv.
void grade(const Grading& g, double c[4], double u, double v) {
  for (int i = 0; i < 3; ++i) {
    double x = g.gain[i] * c[i];
    // Lift adds most to dark values and nothing at 1. Red in LiftGammaGain goes from 0.2 to 0.26
    // by gain, then to 0.26 + 0.1 * 0.74 = 0.334. The clamp keeps a negative base out of pow.
    c[i] = std::pow(std::clamp(x + 0.2 * g.lift[i] * (1 - x), 0.0, 1.0), 1 / g.gamma[i]);
  }
  double l = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  auto c01 = [](double x) { return std::clamp(x, 0.0, 1.0); };
  // The weights for dark, middle and bright add up to 1 while l is between 0 and 1 (l = 0.25 gives
  // 0.5 + 0.5 + 0), so s equals the saturation.
  double s = g.saturation * (c01(1 - 2 * l) + c01(1 - 2 * std::abs(0.5 - l)) + c01(2 * l - 1));
  for (int i = 0; i < 3; ++i) c[i] = std::clamp(l + s * (c[i] - l), 0.000001, 0.9999);
  // A negative strength swaps the two sides, and its size alone sets the blend below. In the
  // centre side is 0 and the two powers are averaged: SplitToning gives red 1.25 there, so 0.5
  // becomes about 0.56.
  double sign = g.splitStrength > 0 ? 1 : (g.splitStrength < 0 ? -1 : 0);
  double side = std::clamp(
      (std::cos(g.splitAngle) * (2 * u - 1) + std::sin(g.splitAngle) * (2 * v - 1)) * sign, -1.0, 1.0);
  for (int i = 0; i < 3; ++i) {
    double power = g.splitA[i] + (g.splitB[i] - g.splitA[i]) * (0.5 + 0.5 * side);
    c[i] += (std::pow(c[i], 1 / power) - c[i]) * std::abs(g.splitStrength);
  }
  double sx = std::abs((u - 0.5) * 2 * g.vignetteSize), sy = std::abs((v - 0.5) * 2 * g.vignetteSize);
  // Power 0 gives exponent 1. The Vignette case has about 3.3: the middle of an edge keeps about
  // 0.3 of its colour, while in the very corner the two terms add up to 1.41 and max holds the
  // factor at 0.
  double p = std::pow(20.0, g.vignettePower);
  double vignette = std::max(0.0, 1 - std::pow(sx, p) - std::pow(sy, p));
  for (int i = 0; i < 4; ++i) c[i] *= vignette;
  // The fourth fade value is both the amount and the target for alpha: the Fade case takes alpha
  // from 1 to 1 + (0.35 - 1) * 0.35 = 0.7725.
  for (int i = 0; i < 4; ++i) c[i] += (g.fade[i] - c[i]) * g.fade[3];
}

class ToneMapGrading : public testing::TestWithParam<GradingCase> {};

INSTANTIATE_TEST_SUITE_P(
    Steps, ToneMapGrading,
    testing::Values(
        gradingCase("LiftGammaGain",
                    [](Grading& g) {
                      g.lift[0] = 0.5f, g.lift[2] = 0.2f;
                      g.gamma[1] = 1.6f;
                      g.gain[0] = 1.3f, g.gain[2] = 0.7f;
                    }),
        gradingCase("Saturation", [](Grading& g) { g.saturation = 1.7f; }),
        gradingCase("SplitToning",
                    [](Grading& g) {
                      g.splitA[0] = 1.5f, g.splitB[2] = 1.8f;
                      g.splitAngle = 0.6f, g.splitStrength = -0.8f;
                    }),
        gradingCase("Vignette", [](Grading& g) { g.vignetteSize = 0.9f, g.vignettePower = 0.4f; }),
        gradingCase("Fade", [](Grading& g) { g.fade[0] = 0.8f, g.fade[1] = 0.1f, g.fade[3] = 0.35f; })),
    [](const testing::TestParamInfo<GradingCase>& info) { return info.param.name; });

TEST_P(ToneMapGrading, EachStepMovesTheColourAsTheReferenceDoes) {
  const Grading& g = GetParam().grading;
  const int width = 12, height = 8;
  HarnessImage picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float* p = picture.at(x, y);
      // Red follows x, green y and blue the diagonals, so swapped channels or a flipped axis miss
      // the reference.
      p[0] = 0.05f + 0.4f * x;
      p[1] = 0.1f + 0.5f * y;
      p[2] = 0.3f + 0.2f * ((x + y) % 5);
      p[3] = 1;
    }
  }
  GLuint program = quietToneMap();
  ASSERT_NE(program, 0u);
  // A new field in Grading needs a line here and a step in grade(), or the two sides part.
  gl.glUniform3fv(800, 1, g.lift);
  gl.glUniform3fv(801, 1, g.gamma);
  gl.glUniform3fv(802, 1, g.gain);
  gl.glUniform1f(803, g.saturation);
  gl.glUniform1f(807, g.vignetteSize);
  gl.glUniform1f(808, g.vignettePower);
  gl.glUniform4fv(815, 1, g.fade);
  gl.glUniform3fv(829, 1, g.splitA);
  gl.glUniform3fv(830, 1, g.splitB);
  gl.glUniform1f(831, g.splitAngle);
  gl.glUniform1f(832, g.splitStrength);
  GLuint image = createInputTexture(picture);
  std::vector<HarnessImage> out = drawFullScreen(program, width, height, 1, {{1, image}});
  ASSERT_EQ(out.size(), 1u);
  const FilmicCurve curve;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double c[4];
      for (int i = 0; i < 3; ++i) c[i] = filmicCurve(curve, picture.at(x, y)[i]);
      c[3] = 1;
      grade(g, c, (x + 0.5) / width, (y + 0.5) / height);
      for (int i = 0; i < 3; ++i) {
        double expected = srgb(std::max(c[i], 0.0));
        EXPECT_NEAR(out[0].at(x, y)[i], expected, 3e-4 + 2e-4 * expected)
            << "pixel " << x << ", " << y << " channel " << i;
      }
      EXPECT_NEAR(out[0].at(x, y)[3], c[3], 1e-4) << "pixel " << x << ", " << y;
    }
  }
  glDeleteTextures(1, &image);
  gl.glDeleteProgram(program);
}

}  // namespace
