// tone_map_gl_test.cpp — program 25 with every grading step at rest: what reaches the window is
// the filmic curve of the picture, sRGB encoded, against a host reference of both.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"

namespace {

struct FilmicCurve {
  float power = 1, a = 0.15f, b = 0.40f, c = 0.16f, d = 1.0f, e = 0.025f, f = 0.25f, white = 8.0f;
};

double filmic(const FilmicCurve& k, double x) {
  return (x * (k.a * x + k.c * k.b) + k.d * k.e) / (x * (k.a * x + k.b) + k.d * k.f) - k.e / k.f;
}

double filmicCurve(const FilmicCurve& k, double x) {
  return filmic(k, std::pow(x, k.power)) / filmic(k, k.white);
}

double srgb(double c) { return c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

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
      float v = 0.0005f * std::pow(1.9f, static_cast<float>(x + width * y) * 0.3f);
      p[0] = v;
      p[1] = v * 0.5f;
      p[2] = v * 0.25f + 0.002f;
      p[3] = 1;
    }
  }
  GLuint program = buildBuiltInProgram(programToneMap);
  ASSERT_NE(program, 0u);
  gl.glUseProgram(program);
  gl.glUniform1f(bloomMixLocation, 0);
  gl.glUniform1f(glareSwitchLocation, 0);
  gl.glUniform1f(eyeGlareLocation, 0);
  gl.glUniform1f(ditherLocation, 0);
  gl.glUniform1f(filmicPowerLocation, k.power);
  const float parameters[6] = {k.a, k.b, k.c, k.d, k.e, k.f};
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

}  // namespace
