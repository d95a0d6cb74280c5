// eye_adaptation_gl_test.cpp — program 15's photoreceptor step against a host reference: the
// state moves from the previous one toward the response to the picture by exp(-rate * step),
// with the step floored at 1/60.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"

namespace {

// Columns of the cone-response matrix, the sensitivities and the half-saturation constants.
const double coneColumns[3][3] = {{17.88, 43.51, 4.119}, {3.456, 27.15, 3.867}, {0.02996, 0.1843, 1.467}};
const double sigma[3] = {0.0012, 0.00014, 0.00000055};
const double kappa[3] = {0.69, 1.4, 5.5};

// One setting of the uniforms: a scale on the incoming light, a multiplier on time and the frame's
// length in seconds.
struct AdaptationCase {
  const char* name;
  float inputScale, speed, frameTime;
};

void PrintTo(const AdaptationCase& c, std::ostream* os) { *os << c.name; }

class EyeAdaptation : public testing::TestWithParam<AdaptationCase> {};

// ShortFrameFloored passes 0.001, which must act as 1/60. FastAndBright makes a step of 40 * 0.3 =
// 12, after which at most exp(-0.69 * 12), about 0.00025, of the old state is left, so it
// practically lands on the response.
INSTANTIATE_TEST_SUITE_P(Steps, EyeAdaptation,
                         testing::Values(AdaptationCase{"Defaults", 0.1f, 1, 0.05f},
                                         AdaptationCase{"ShortFrameFloored", 0.1f, 1, 0.001f},
                                         AdaptationCase{"FastAndBright", 2.5f, 40, 0.3f}),
                         [](const testing::TestParamInfo<AdaptationCase>& info) { return info.param.name; });

TEST_P(EyeAdaptation, TheStateMovesTowardThePhotoreceptorResponseOfThePicture) {
  const AdaptationCase& k = GetParam();
  const int width = 8, height = 4;
  HarnessImage picture(width, height), previous(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // i numbers the pixels 0 to 31, giving each its own colour and state; red, for example, runs
      // from 0.1 to 93.1.
      float i = static_cast<float>(x + width * y);
      float* p = picture.at(x, y);
      p[0] = 0.1f + 3 * i;
      p[1] = 50.0f / (1 + i);
      p[2] = 0.5f * i * i;
      p[3] = 1;
      float* s = previous.at(x, y);
      s[0] = 0.02f * i;
      s[1] = 0.9f - 0.01f * i;
      s[2] = 0.3f;
      s[3] = 0;
    }
  }
  // The blurred picture as a chain of one colour at every level, so the two biased reads agree.
  std::vector<HarnessImage> blurredLevels;
  // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1; the last height would be 1 * 4 / 8 = 0 without
  // the max.
  for (int size = width; size >= 1; size /= 2) {
    HarnessImage level(size, std::max(1, size * height / width));
    level.fill(0.25f, 2.0f, 7.0f, 1);
    blurredLevels.push_back(level);
  }
  GLuint program = buildBuiltInProgram(programEyeAdaptation);
  ASSERT_NE(program, 0u);
  gl.glUseProgram(program);
  gl.glUniform1f(eyeInputScaleLocation, k.inputScale);
  gl.glUniform1f(eyeSpeedLocation, k.speed);
  gl.glUniform1f(frameTimeLocation, k.frameTime);
  GLuint image = createInputTexture(picture), blurred = createInputTexture(blurredLevels);
  GLuint state = createInputTexture(previous);
  std::vector<HarnessImage> out =
      drawFullScreen(program, width, height, 1, {{0, image}, {1, blurred}, {31, state}});
  ASSERT_EQ(out.size(), 1u);

  // Speed multiplies the time after the floor, so the floor applies to the frame's length alone.
  const double step = k.speed * std::max(static_cast<double>(k.frameTime), 1.0 / 60);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double seen[3];
      for (int ch = 0; ch < 3; ++ch) {
        // The two reads of the blurred picture are weighted 1.5 each and added to the sharp one.
        // Red of the first pixel at scale 0.1 is 4 * (0.1 + 3 * 0.25) * 0.1 = 0.34.
        seen[ch] = 4 * (picture.at(x, y)[ch] + 1.5 * 2 * blurredLevels[0].at(0, 0)[ch]) * k.inputScale;
      }
      for (int ch = 0; ch < 3; ++ch) {
        double cone = 0;
        // The matrix is stored by columns, so the colour channel picks the first index and the
        // cone the second; exchanging them would transpose it.
        for (int column = 0; column < 3; ++column) cone += coneColumns[column][ch] * seen[column];
        double response = sigma[ch] * cone / (sigma[ch] * cone + kappa[ch]);
        // Light raises the rate as well as the response, so bright pixels adapt faster. For the
        // first cone of the first pixel in Defaults, sigma * cone is about 0.1005: the response is
        // 0.1005 / 0.7905 = 0.127, e is 0.961, and the state moves from 0 to about 0.0049.
        double e = std::exp(-(sigma[ch] * cone + kappa[ch]) * step);
        double expected = previous.at(x, y)[ch] * e + (1 - e) * response;
        // The fixed part of the tolerance covers states near 0, the relative part the rounding of
        // larger ones.
        EXPECT_NEAR(out[0].at(x, y)[ch], expected, 2e-5 + 2e-4 * expected)
            << "pixel " << x << ", " << y << " cone " << ch;
      }
      EXPECT_EQ(out[0].at(x, y)[3], 0.0f);
    }
  }
  GLuint textures[3] = {image, blurred, state};
  glDeleteTextures(3, textures);
  gl.glDeleteProgram(program);
}

}  // namespace
