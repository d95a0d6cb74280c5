// glossy_pyramid_pass_test.cpp — GlossyPyramidPass over probe programs in the places of 28 and
// 29: each pyramid level records the uniforms it was drawn with and what it read, so level
// sizes, the program per level and the inputs show in the textures themselves.
#include "passes/glossy_pyramid_pass.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>

#include "gpu/image_texture.h"
#include "gpu/program_table.h"
#include "shaders/program_ids.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int windowSize = 64;

// In the place of 29: output 0 = (level, level width, level height, red of unit 0), output 1 =
// (red of unit 2, 0, 0, 29). At level 0 unit 0 is input 0; above, the level below.
const char* const levelProbeText = R"(#version 430
layout(location = 1000) uniform vec2 pixelsize = vec2(-1.0);
layout(location = 1001) uniform float level = -1.0;
layout(location = 1016, binding = 0) uniform sampler2D unit0;
layout(location = 1018, binding = 2) uniform sampler2D unit2;
in vec2 uv;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
void main() {
  out0 = vec4(level, 1.0 / pixelsize, texture(unit0, uv).r);
  out1 = vec4(texture(unit2, uv).r, 0.0, 0.0, 29.0);
}
)";

// In the place of 28: (x of pyramid level `last`, y of pyramid level 3, red of pyramid texture 1
// at level 0, red of unit 3).
const char* const resolveProbeText = R"(#version 430
layout(location = 1000) uniform vec2 pixelsize = vec2(-1.0);
layout(location = 1016, binding = 0) uniform sampler2D unit0;
layout(location = 1017, binding = 1) uniform sampler2D unit1;
layout(location = 1019, binding = 3) uniform sampler2D unit3;
layout(location = 1001) uniform float last = 8.0;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  colour = vec4(textureLod(unit0, uv, last).x, textureLod(unit0, uv, 3.0).y, textureLod(unit1, uv, 0.0).r,
                texture(unit3, uv).r + 0.0 * pixelsize.x);
}
)";

class GlossyPyramidPassTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    buildPassTestPrograms(
        {{programReflectionFilter, levelProbeText}, {programReflectionResolve, resolveProbeText}});
    createImageTextures();
    ensureBankSlots(400);  // every slot the binding rows of 28 and 29 read
    inputs[0] = solidTexture(0.25f, 0, 0, 1);
    inputs[1] = solidTexture(0.125f, 0, 0, 1);
    inputs[2] = solidTexture(0.5f, 0, 0, 1);
    inputs[3] = solidTexture(0.75f, 0, 0, 1);
  }

  void SetUp() override { startAtWindow(windowSize); }

  void TearDown() override {
    renderWidth = 1280;
    renderHeight = 720;
  }

  static void wire(GlossyPyramidPass& pass) {
    for (GLuint input : inputs) pass.inputs.push(input);
  }

  static inline GLuint inputs[4] = {};
};

TEST_F(GlossyPyramidPassTest, NineLevelsOfTheHalfSizePyramidEachDrawnWithItsSizeAndSourceLevel) {
  renderWidth = 1280;
  renderHeight = 720;
  GlossyPyramidPass pass(1280, 720, 2);
  ASSERT_EQ(pass.levelCount, 9);
  EXPECT_EQ(pass.target->width, 640);
  EXPECT_EQ(pass.target->height, 360);
  EXPECT_EQ(pass.pyramidTarget.width, 640);
  EXPECT_EQ(pass.pyramidTarget.height, 360);
  EXPECT_FALSE(pass.mipmapped);
  EXPECT_EQ(pass.outputCount(), 1);
  wire(pass);
  pass.execute(0, 7);

  GLuint colour = colourTexture(pass.pyramidTarget, 0), normals = colourTexture(pass.pyramidTarget, 1);
  const int levelWidths[9] = {640, 320, 160, 80, 40, 20, 10, 5, 2};
  const int levelHeights[9] = {360, 180, 90, 45, 22, 11, 5, 2, 1};
  // Location 1001 over the nine draws: 0, then the source level 0, 1, … 7.
  const float sourceLevels[9] = {0, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int level = 0; level < 9; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    EXPECT_EQ(textureLevelParameter(colour, level, GL_TEXTURE_WIDTH), levelWidths[level]);
    EXPECT_EQ(textureLevelParameter(colour, level, GL_TEXTURE_HEIGHT), levelHeights[level]);
    std::array<float, 4> texel0 = texel(colour, level, 0, 0);
    EXPECT_FLOAT_EQ(texel0[0], sourceLevels[level]);
    // From the stored size over 2^level in float: 640 / 256 = 2.5 and 360 / 256 = 1.40625 at
    // level 8, though that level is 2 x 1 pixels.
    EXPECT_FLOAT_EQ(texel0[1], 640.0f / static_cast<float>(1 << level));
    EXPECT_FLOAT_EQ(texel0[2], 360.0f / static_cast<float>(1 << level));
    // Level 0 reads input 0; every further level reads the level below it.
    EXPECT_FLOAT_EQ(texel0[3], level == 0 ? 0.25f : sourceLevels[level - 1]);
    std::array<float, 4> texel1 = texel(normals, level, 0, 0);
    EXPECT_FLOAT_EQ(texel1[0], 0.5f) << "unit 2 keeps input 2 at every level";
    EXPECT_FLOAT_EQ(texel1[3], 29.0f);
  }
  // The resolve read level 8 and level 3 of the whole pyramid, pyramid texture 1 on unit 1, and
  // input 3 on unit 3.
  std::array<float, 4> resolved = texel(pass.output(0), 0, 5, 5);
  EXPECT_FLOAT_EQ(resolved[0], 7.0f);
  EXPECT_FLOAT_EQ(resolved[1], 80.0f);
  EXPECT_FLOAT_EQ(resolved[2], 0.5f);
  EXPECT_FLOAT_EQ(resolved[3], 0.75f);
}

TEST_F(GlossyPyramidPassTest, AfterExecuteNothingOfThePassStaysBoundAndEveryLevelIsSamplable) {
  renderWidth = 1280;
  renderHeight = 720;
  GlossyPyramidPass pass(1280, 720, 2);
  wire(pass);
  pass.execute(0, 7);
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));
  for (int unit = 0; unit < 4; ++unit) {
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    EXPECT_EQ(boundTexture2D(), 0u) << "unit " << unit;
  }
  for (int unit = 0; unit < 2; ++unit) {
    GLuint pyramid = colourTexture(pass.pyramidTarget, unit);
    EXPECT_EQ(textureParameter(pyramid, GL_TEXTURE_BASE_LEVEL), 0);
    EXPECT_EQ(textureParameter(pyramid, GL_TEXTURE_MAX_LEVEL), 8);
    EXPECT_EQ(textureParameter(pyramid, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  }
  gl.glActiveTexture(GL_TEXTURE0);
}

TEST_F(GlossyPyramidPassTest, ThePyramidTakesTheRenderSizeAtConstructionAndFollowsEachResize) {
  renderWidth = 512;
  renderHeight = 512;
  GlossyPyramidPass pass(1280, 720, 2);
  EXPECT_EQ(pass.target->width, 640);
  EXPECT_EQ(pass.pyramidTarget.width, 256);
  EXPECT_EQ(pass.pyramidTarget.height, 256);
  pass.resize(64, 36);
  EXPECT_EQ(pass.target->width, 32);
  EXPECT_EQ(pass.target->height, 18);
  EXPECT_EQ(pass.pyramidTarget.width, 32);
  EXPECT_EQ(pass.pyramidTarget.height, 18);
  EXPECT_EQ(pass.levelCount, 5) << "32 x 18 down to 2 x 1";
  GLuint colour = colourTexture(pass.pyramidTarget, 1);
  EXPECT_EQ(textureParameter(colour, GL_TEXTURE_MAX_LEVEL), 4);
  EXPECT_EQ(textureLevelParameter(colour, 4, GL_TEXTURE_WIDTH), 2);
  EXPECT_EQ(textureLevelParameter(colour, 4, GL_TEXTURE_HEIGHT), 1);
  pass.resize(1280, 720);
  EXPECT_EQ(pass.pyramidTarget.width, 640);
  EXPECT_EQ(pass.levelCount, glossyPyramidLevels);
  EXPECT_EQ(textureLevelParameter(colour, 8, GL_TEXTURE_WIDTH), 2);
}

// A render size too small for a level 8 (as in small test renders) builds the levels that fit
// and leaves the textures complete, so the resolve still reads the coarsest one.
TEST_F(GlossyPyramidPassTest, ASmallRenderSizeBuildsOnlyTheLevelsThatFit) {
  renderWidth = 64;
  renderHeight = 36;
  GlossyPyramidPass pass(64, 36, 2);
  EXPECT_EQ(pass.levelCount, 5);  // 32 x 18 down to 2 x 1
  wire(pass);
  useProgram(programReflectionResolve);
  gl.glUniform1f(1001, 4.0f);
  pass.execute(0, 7);
  GLuint colour = colourTexture(pass.pyramidTarget, 0);
  EXPECT_EQ(textureParameter(colour, GL_TEXTURE_MAX_LEVEL), 4);
  EXPECT_FLOAT_EQ(texel(colour, 4, 0, 0)[2], 18.0f / 16.0f);
  std::array<float, 4> resolved = texel(pass.output(0), 0, 3, 3);
  EXPECT_FLOAT_EQ(resolved[0], 3.0f) << "level 4 was drawn from level 3";
  EXPECT_FLOAT_EQ(resolved[3], 0.75f);
}

}  // namespace
