// depth_of_field_gl_test.cpp — the two depth-of-field programs (20, 21) run in turn: a bright
// square at the focus distance stays sharp while a point far behind it opens into a disc of the
// maximum blur; then program 21's text overlay, placed, turned and coloured.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int size = 48;
constexpr float maxBlur = 8;

// Light of the red channel within radius of (cx, cy), and the largest distance it reaches.
struct Spread {
  double light = 0, peak = 0, reach = 0;
};

Spread spreadAround(const HarnessImage& image, int cx, int cy, int radius) {
  Spread s;
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      float r = image.at(x, y)[0];
      s.light += r;
      s.peak = std::max(s.peak, static_cast<double>(r));
      if (r > 0.002f) s.reach = std::max(s.reach, std::hypot(x - cx, y - cy));
    }
  }
  return s;
}

// Runs both halves over the picture (colour, distance) with nothing in the bloom; output of 21.
HarnessImage depthOfField(const HarnessImage& picture, float aperture, float focus) {
  GLuint first = buildBuiltInProgram(programDepthOfField1),
         second = buildBuiltInProgram(programDepthOfField2);
  if (!first || !second) return {};
  const int apertureLocation = 9, focusLocation = 10, maxBlurLocation = 11;
  GLuint input = createInputTexture(picture);
  gl.glUseProgram(first);
  gl.glUniform1f(apertureLocation, aperture);
  gl.glUniform1f(focusLocation, focus);
  gl.glUniform1f(maxBlurLocation, maxBlur);
  gl.glUniform2f(pixelSizeLocation, 1.0f / size, 1.0f / size);
  std::vector<HarnessImage> halves = drawFullScreen(first, size, size, 2, {{0, input}});
  if (halves.size() != 2) return {};
  GLuint both = createInputTexture(halves[0]), one = createInputTexture(halves[1]);
  HarnessImage none(size, size);
  GLuint bloom = createInputTexture(none);
  gl.glUseProgram(second);
  gl.glUniform1f(maxBlurLocation, maxBlur);
  gl.glUniform2f(pixelSizeLocation, 1.0f / size, 1.0f / size);
  std::vector<HarnessImage> out = drawFullScreen(second, size, size, 1, {{0, both}, {1, one}, {2, bloom}});
  GLuint textures[4] = {input, both, one, bloom};
  glDeleteTextures(4, textures);
  gl.glDeleteProgram(first);
  gl.glDeleteProgram(second);
  return out.empty() ? HarnessImage() : out[0];
}

// The in-focus object is a 5 x 5 square: its own samples, read half a pixel apart and filtered,
// would mix a single pixel with the far background around it.
TEST(DepthOfField, ASquareInFocusStaysSharpAndAPointFarBehindOpensToTheMaximumBlur) {
  const float focus = 2, far = 40;
  HarnessImage picture(size, size);
  picture.fill(0, 0, 0, far);
  for (int y = 22; y <= 26; ++y) {
    for (int x = 10; x <= 14; ++x) {
      picture.at(x, y)[0] = 1;
      picture.at(x, y)[3] = focus;
    }
  }
  picture.at(36, 24)[0] = 1;
  HarnessImage out = depthOfField(picture, 0.5f, focus);
  ASSERT_EQ(out.width, size);
  EXPECT_NEAR(out.at(12, 24)[0], 1.0f, 0.05f) << "the middle of the square in focus keeps its colour";
  Spread blurred = spreadAround(out, 36, 24, 10);
  // Filtered reads across its edge mix in-focus colour with far sizes, so a faint halo of the
  // background's blur surrounds it; a blurred square would be dim inside and bright around.
  for (int y = 14; y <= 34; ++y) {
    for (int x = 2; x <= 22; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      if (x >= 11 && x <= 13 && y >= 23 && y <= 25) {
        EXPECT_GT(out.at(x, y)[0], 0.5f);
      }
      if (x < 7 || x > 17 || y < 19 || y > 29) {
        EXPECT_LT(out.at(x, y)[0], 0.12f);
      }
    }
  }
  EXPECT_LT(blurred.peak, 0.1) << "the far point is spread";
  EXPECT_GT(blurred.reach, maxBlur * 0.6);
  EXPECT_LE(blurred.reach, maxBlur * 1.5);
  EXPECT_NEAR(blurred.light, 1.0, 0.5) << "and keeps about its light";
}

TEST(DepthOfField, WithoutApertureEverythingIsInFocus) {
  HarnessImage picture(size, size);
  picture.fill(0, 0, 0, 40);
  picture.at(36, 24)[0] = 1;
  HarnessImage out = depthOfField(picture, 0, 2);
  ASSERT_EQ(out.width, size);
  EXPECT_LE(spreadAround(out, 36, 24, 10).reach, 2.5);  // the half-pixel reads of both passes
}

struct OverlayCase {
  const char* name;
  float rotation;
  bool textLeftOfCentre;  // else below the centre
};

void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }

class TextOverlay : public testing::TestWithParam<OverlayCase> {};

INSTANTIATE_TEST_SUITE_P(Turns, TextOverlay,
                         testing::Values(OverlayCase{"Upright", 0, true},
                                         OverlayCase{"QuarterTurn", static_cast<float>(std::acos(-1.0) / 2),
                                                     false}),
                         [](const testing::TestParamInfo<OverlayCase>& info) { return info.param.name; });

// A text layer covering its left half, over the whole screen at scale 1: the text colour where
// it covers, the picture elsewhere; a quarter turn (clockwise) brings the covered half below.
TEST_P(TextOverlay, TheLayerCoversTheScreenWhereItsTextIs) {
  const OverlayCase& k = GetParam();
  createTestGlContext();
  const int layers = 2, side = 8;
  std::vector<float> texels(static_cast<size_t>(side) * side * layers * 4, 0.0f);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side / 2; ++x)
      texels[((static_cast<size_t>(side) + y) * side + x) * 4] = 1;  // layer 1
  GLuint textLayers = 0;
  glGenTextures(1, &textLayers);
  glBindTexture(GL_TEXTURE_2D_ARRAY, textLayers);
  gl.glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA32F, side, side, layers);
  gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, side, side, layers, GL_RGBA, GL_FLOAT, texels.data());
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);

  const int screen = 16;
  HarnessImage picture(screen, screen);
  picture.fill(0.2f, 0.3f, 0.4f, 1);
  GLuint image = createInputTexture(picture);
  HarnessImage none(screen, screen);
  GLuint bloom = createInputTexture(none);
  GLuint program = buildBuiltInProgram(programDepthOfField2);
  ASSERT_NE(program, 0u);
  gl.glUseProgram(program);
  gl.glUniform2f(pixelSizeLocation, 1.0f / screen, 1.0f / screen);
  gl.glUniform1f(958, 1);  // layer
  gl.glUniform1f(959, 1);  // strength
  gl.glUniform1f(961, k.rotation);
  gl.glUniform3f(963, 1, 0.5f, 0);  // text colour
  gl.glUniform1f(964, 0);           // no lowering
  std::vector<HarnessImage> out = drawFullScreen(
      program, screen, screen, 1, {{0, image}, {2, bloom}, {30, textLayers, GL_TEXTURE_2D_ARRAY}});
  ASSERT_EQ(out.size(), 1u);
  for (int y = 0; y < screen; ++y) {
    for (int x = 0; x < screen; ++x) {
      // Pixels next to the dividing line may sample either side.
      if (x == screen / 2 || x == screen / 2 - 1 || y == screen / 2 || y == screen / 2 - 1) continue;
      bool covered = k.textLeftOfCentre ? x < screen / 2 : y < screen / 2;
      const float* p = out[0].at(x, y);
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      EXPECT_NEAR(p[0], covered ? 1.0f : 0.2f, 1e-5);
      EXPECT_NEAR(p[1], covered ? 0.5f : 0.3f, 1e-5);
      EXPECT_NEAR(p[2], covered ? 0.0f : 0.4f, 1e-5);
    }
  }
  GLuint textures[3] = {textLayers, image, bloom};
  glDeleteTextures(3, textures);
  gl.glDeleteProgram(program);
}

}  // namespace
