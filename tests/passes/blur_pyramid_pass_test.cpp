// blur_pyramid_pass_test.cpp — the blur pyramid on the test context: level sizes and pixel
// sizes, which target each draw reads and writes, the pixels it shades at the show's size, the
// sampling range left behind and the stop at a 1 x 1 level.
#include "passes/blur_pyramid_pass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "gpu/program_table.h"
#include "shell/gl_functions.h"
#include "tests/gpu/gl_inspect/gl_call_log.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int windowSize = 64;
constexpr int probeProgram = 24;  // the pass's own program
constexpr int chainProgram = 18;  // put in its place to follow the reads

// Writes what the draw was told: the level size (from the pixel size), level and direction.
const char* const probeText = R"(#version 430
layout(location = 750) uniform int level = -1;
layout(location = 751) uniform int direction = -1;
layout(location = 1000) uniform vec2 pixelsize = vec2(-1.0);
layout(location = 0) out vec4 colour;
void main() {
  colour = vec4(1.0 / pixelsize, float(level), float(direction));
  if (boundUniforms() < -1e30) colour = vec4(0.5);
}
)";

// Adds 1/32 to what it reads, at the level the blur chain reads: level - 1 + direction, not
// below 0.
const char* const chainText = R"(#version 430
layout(location = 20, binding = 0) uniform sampler2D source;
layout(location = 750) uniform int level = -1;
layout(location = 751) uniform int direction = -1;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  colour = textureLod(source, uv, float(max(level - 1 + direction, 0))) + vec4(1.0 / 32.0);
  if (boundUniforms() < -1e30) colour = vec4(0.5);
}
)";

struct Level {
  int width, height;
};

// 320 x 180 halves, truncating, down to 2 x 1 at level 7.
constexpr Level levels320[blurPyramidLevels] = {{320, 180}, {160, 90}, {80, 45}, {40, 22},
                                                {20, 11},   {10, 5},   {5, 2},   {2, 1}};

class BlurPyramidPassTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    buildPassTestPrograms({{probeProgram, probeText}, {chainProgram, chainText}});
  }

  void SetUp() override { startAtWindow(windowSize); }
};

TEST_F(BlurPyramidPassTest, EachLevelIsDrawnWholeAtItsSizeWithItsPixelSize) {
  BlurPyramidPass pass(320, 180);
  EXPECT_EQ(pass.program, probeProgram);
  GLuint input = solidTexture(0, 0, 0, 0);
  pass.inputs.push(input);
  pass.execute(0, 8);
  for (int i = 0; i < blurPyramidLevels; ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    const Level& size = levels320[i];
    EXPECT_EQ(textureLevelParameter(pass.output(0), i, GL_TEXTURE_WIDTH), size.width);
    EXPECT_EQ(textureLevelParameter(pass.output(0), i, GL_TEXTURE_HEIGHT), size.height);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{size.width - 1, size.height - 1}}) {
      // The vertical draw writes the output, the horizontal one the work target.
      EXPECT_THAT(texel(pass.output(0), i, x, y),
                  testing::ElementsAre(static_cast<float>(size.width), static_cast<float>(size.height),
                                       static_cast<float>(i), 1.0f));
      EXPECT_THAT(texel(colourTexture(pass.workTarget, 0), i, x, y),
                  testing::ElementsAre(static_cast<float>(size.width), static_cast<float>(size.height),
                                       static_cast<float>(i), 0.0f));
    }
  }
  glDeleteTextures(1, &input);
}

TEST_F(BlurPyramidPassTest, AtTheShowsSizeItShadesNoMoreThanThreeFullSizeDrawsOfPixels) {
  // Every level twice, 1280 x 720 down to 10 x 5: 2.67 times the pixels of one full-size draw.
  BlurPyramidPass pass(1280, 720);
  GLuint input = solidTexture(0, 0, 0, 0);
  pass.inputs.push(input);
  GLuint query = 0;
  gl.glGenQueries(1, &query);
  gl.glBeginQuery(GL_SAMPLES_PASSED, query);
  pass.execute(0, 8);
  gl.glEndQuery(GL_SAMPLES_PASSED);
  GLuint64 shaded = 0;
  gl.glGetQueryObjectui64v(query, GL_QUERY_RESULT, &shaded);
  gl.glDeleteQueries(1, &query);
  GLuint64 expected = 0;
  for (int w = 1280, h = 720, i = 0; i < blurPyramidLevels; ++i, w /= 2, h /= 2) expected += 2ull * w * h;
  EXPECT_EQ(shaded, expected);
  EXPECT_LE(shaded, 3ull * 1280 * 720);
  glDeleteTextures(1, &input);
}

TEST_F(BlurPyramidPassTest, TheFirstDrawReadsInputZeroAndEveryOtherTheOtherTarget) {
  BlurPyramidPass pass(320, 180);
  pass.program = chainProgram;
  GLuint input = solidTexture(0.25f, 0.25f, 0.25f, 0.25f);
  pass.inputs.push(input);
  pass.execute(0, 8);
  // Draw 2i + j + 1 of the frame has added its 1/32 on top of the input.
  for (int i = 0; i < blurPyramidLevels; ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    float horizontal = 0.25f + static_cast<float>(2 * i + 1) / 32, vertical = horizontal + 1.0f / 32;
    EXPECT_NEAR(texel(colourTexture(pass.workTarget, 0), i, 0, 0)[1], horizontal, 1e-3f);
    EXPECT_NEAR(texel(pass.output(0), i, 0, 0)[1], vertical, 1e-3f);
  }
  glDeleteTextures(1, &input);
}

TEST_F(BlurPyramidPassTest, AfterwardsBothTexturesCanBeSampledFromLevelZeroToEight) {
  BlurPyramidPass pass(64, 36);
  GLuint input = solidTexture(0, 0, 0, 0);
  pass.inputs.push(input);
  pass.execute(0, 8);
  for (GLuint texture : {pass.output(0), colourTexture(pass.workTarget, 0)}) {
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_BASE_LEVEL), 0);
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAX_LEVEL), 8);
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  }
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));
  EXPECT_EQ(currentProgram(), 0);
  glDeleteTextures(1, &input);
}

TEST_F(BlurPyramidPassTest, ATwoByOnePassStopsAfterLevelOne) {
  BlurPyramidPass pass(2, 1);
  GLuint input = solidTexture(0, 0, 0, 0);
  pass.inputs.push(input);
  startGlCallLog();
  pass.execute(0, 8);
  std::vector<std::string> calls = stopGlCallLog();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDrawArrays"), 4);
  EXPECT_THAT(texel(pass.output(0), 1, 0, 0), testing::ElementsAre(1.0f, 1.0f, 1.0f, 1.0f));
  glDeleteTextures(1, &input);
}

TEST_F(BlurPyramidPassTest, AResizedPyramidDrawsEveryLevelAtTheNewSize) {
  BlurPyramidPass pass(320, 180);
  GLuint input = solidTexture(0, 0, 0, 0);
  pass.inputs.push(input);
  pass.execute(0, 8);
  pass.resize(64, 64);
  pass.execute(0, 8);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    float side = static_cast<float>(64 >> i);
    EXPECT_EQ(textureLevelParameter(pass.output(0), i, GL_TEXTURE_WIDTH), 64 >> i);
    EXPECT_EQ(textureLevelParameter(colourTexture(pass.workTarget, 0), i, GL_TEXTURE_HEIGHT), 64 >> i);
    EXPECT_THAT(texel(pass.output(0), i, (64 >> i) - 1, 0),
                testing::ElementsAre(side, side, static_cast<float>(i), 1.0f));
  }
  glDeleteTextures(1, &input);
}

}  // namespace
