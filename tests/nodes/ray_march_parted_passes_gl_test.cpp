// ray_march_parted_passes_gl_test.cpp — the ray-march passes that part their pixels by depth.
// The lighting, as surfaces and sky apart: each pixel by the copy its G-buffer depth chooses,
// into every attachment of a scene-buffer-like frame and into a cube map face, the whole program
// where no split framebuffer can be made, a program without pass modes whole in both parts, and
// the GL state put back. The reflections, traced only where the depth-only copy marked: the
// marked pixels by their copy, the rest transparent black, a program without pass modes and a
// target without depth whole, and the GL state put back.
#include "nodes/ray_march_lighting_pass.h"
#include "nodes/ray_march_reflection_pass.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "gpu/render_target.h"
#include "nodes/depth_state.h"
#include "shell/gl_functions.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/gpu/pass_mode_header.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int size = 32;
constexpr int modeProgram = 38, plainProgram = 37;
constexpr int reflectionMode = 5, lightingMode = 8;

// Red: which copy drew (a quarter for surfaces or marked pixels, a half for the sky; the whole
// program says three or four quarters by the side of the screen itself); green the mode a
// 32nd. The reflection's marks are the left half.
const std::string modeText = std::string(passModeGlslHeader) + R"(in vec2 uv;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
void main() {
#if !defined(SURFACE_PIXELS) && !defined(SKY_PIXELS)
  gl_FragDepth = gl_FragCoord.z;
#endif
#ifdef PIXEL_MASK
  gl_FragDepth = uv.x < 0.5 ? 0.0 : 1.0;
  out0 = vec4(1.0);
  return;
#endif
#if defined(SURFACE_PIXELS)
  float kind = 1.0;
#elif defined(SKY_PIXELS)
  float kind = 2.0;
#else
  float kind = uv.x < 0.5 ? 3.0 : 4.0;
#endif
  out0 = vec4(kind / 4.0, passMode / 32.0, 0.0, 1.0);
  out1 = vec4(0.0, 0.0, kind / 4.0, 1.0);
  if (boundUniforms() < -1e30) out0 = vec4(0.5);
}
)";

// No pass modes: the same colour wherever it draws, green its position a 32nd.
const char* const plainText = R"(#version 430
layout(location = 1023) uniform float passIndex = 0.0;
layout(location = 0) out vec4 out0;
void main() {
  out0 = vec4(0.875, passIndex / 32.0, 0.0, 1.0);
  if (boundUniforms() < -1e30) out0 = vec4(0.5);
}
)";

void expectDepthState(const DepthState& expected) {
  DepthState now = currentDepthState();
  EXPECT_EQ(now.enabled, expected.enabled);
  EXPECT_EQ(now.mask, expected.mask);
  EXPECT_EQ(now.func, expected.func);
  EXPECT_EQ(now.range[0], expected.range[0]);
  EXPECT_EQ(now.range[1], expected.range[1]);
}

// The context and the two programs, for both passes.
class PartedPassTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(64, 64);
    buildPassTestPrograms({{modeProgram, modeText.c_str()}, {plainProgram, plainText}});
    ensureBankSlots(400);
  }
};

class RayMarchLightingPassTest : public PartedPassTest {
 protected:
  void SetUp() override {
    // Surfaces on the left half (depth a quarter), sky on the right (depth 1).
    bind(*gbuffer.target);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, size / 2, size);
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearDepth(1.0);
    unbind(*gbuffer.target);
    lighting.setsPassIndex = true;
    lighting.setProgram(modeProgram);
  }

  // Draws the lighting into whatever is bound, at the G-buffer's size.
  void drawLighting() {
    glViewport(0, 0, size, size);
    lighting.execute(0.0f, lightingMode);
  }

  ProgramPass gbuffer{size, size, {.colourCount = 1, .withDepth = true}};
  RayMarchLightingPass lighting{size, size, {}, gbuffer};
};

TEST_F(RayMarchLightingPassTest, EachPixelIsDrawnByTheCopyItsDepthChoosesIntoEveryAttachment) {
  RenderTarget frame;
  create(frame, size, size, 2, true, true);
  bind(frame);
  clearColour(0.0f, 0.0f, 0.0f, 0.0f);
  drawLighting();
  unbind(frame);
  // Depth writes were off: the G-buffer keeps what it held.
  bind(*gbuffer.target);
  float depth[2] = {};
  glReadPixels(3, 9, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth[0]);
  glReadPixels(20, 9, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth[1]);
  unbind(*gbuffer.target);
  EXPECT_EQ(depth[0], 0.25f);
  EXPECT_EQ(depth[1], 1.0f);
  for (int x : {0, 7, 15}) {
    EXPECT_EQ(texel(colourTexture(frame, 0), 0, x, 9), (std::array<float, 4>{0.25f, 0.25f, 0.0f, 1.0f})) << x;
    EXPECT_EQ(texel(colourTexture(frame, 1), 0, x, 9), (std::array<float, 4>{0.0f, 0.0f, 0.25f, 1.0f})) << x;
  }
  for (int x : {16, 24, 31}) {
    EXPECT_EQ(texel(colourTexture(frame, 0), 0, x, 20), (std::array<float, 4>{0.5f, 0.25f, 0.0f, 1.0f})) << x;
    EXPECT_EQ(texel(colourTexture(frame, 1), 0, x, 20), (std::array<float, 4>{0.0f, 0.0f, 0.5f, 1.0f})) << x;
  }
  destroy(frame);
}

TEST_F(RayMarchLightingPassTest, ACubeMapFaceAsTheProbeCapturesUseIsSplitToo) {
  GLuint cube = 0;
  glGenTextures(1, &cube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  for (int face = 0; face < 6; ++face)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA16F, size, size, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, cube, 0);
  clearColour(0.0f, 0.0f, 0.0f, 0.0f);
  drawLighting();
  EXPECT_EQ(boundFramebuffer(), framebuffer);
  std::array<float, 4> left = {}, right = {};
  glReadPixels(3, 5, 1, 1, GL_RGBA, GL_FLOAT, left.data());
  glReadPixels(28, 5, 1, 1, GL_RGBA, GL_FLOAT, right.data());
  EXPECT_EQ(left, (std::array<float, 4>{0.25f, 0.25f, 0.0f, 1.0f}));
  EXPECT_EQ(right, (std::array<float, 4>{0.5f, 0.25f, 0.0f, 1.0f}));
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &cube);
}

TEST_F(RayMarchLightingPassTest, TheWholeProgramDrawsWhereNoSplitFramebufferCanBeMade) {
  // Framebuffer 0 has no attachments to share.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  drawLighting();
  EXPECT_EQ(readPixel(3, 5), (TestPixel{191, 64, 0, 255}));
  EXPECT_EQ(readPixel(28, 5), (TestPixel{255, 64, 0, 255}));

  // A viewport beyond the G-buffer's depth would be cut to it.
  RenderTarget large;
  create(large, 2 * size, size, 1, true, false);
  bind(large);
  lighting.execute(0.0f, lightingMode);
  unbind(large);
  EXPECT_EQ(texel(colourTexture(large, 0), 0, 3, 5)[0], 0.75f);
  EXPECT_EQ(texel(colourTexture(large, 0), 0, 60, 5)[0], 1.0f);
  destroy(large);
}

TEST_F(RayMarchLightingPassTest, AProgramWithoutPassModesDrawsItselfInBothParts) {
  lighting.setProgram(plainProgram);
  RenderTarget frame;
  create(frame, size, size, 1, true, false);
  bind(frame);
  clearColour(0.0f, 0.0f, 0.0f, 0.0f);
  drawLighting();
  unbind(frame);
  for (int x : {0, 15, 16, 31})
    EXPECT_EQ(texel(colourTexture(frame, 0), 0, x, 9), (std::array<float, 4>{0.875f, 0.25f, 0.0f, 1.0f}))
        << x;
  destroy(frame);
}

TEST_F(RayMarchLightingPassTest, TheDepthStateAndTheFramesOwnDepthStayAsTheyWere) {
  RenderTarget frame;
  create(frame, size, size, 1, true, true);
  bind(frame);
  glClearDepth(0.625);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  const DepthState before = {
      .enabled = GL_TRUE, .mask = GL_TRUE, .func = GL_ALWAYS, .range = {0.125f, 0.875f}};
  restoreDepthState(before);
  drawLighting();
  expectDepthState(before);
  GLint drawFramebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  EXPECT_EQ(static_cast<GLuint>(drawFramebuffer), frame.framebuffer.name);
  float depth = 0.0f;
  glReadPixels(20, 9, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_EQ(depth, 0.625f);
  restoreDepthState({});
  unbind(frame);
  destroy(frame);
}

class RayMarchReflectionPassTest : public PartedPassTest {
 protected:
  // A pass whose target is size x size, with depth or without, that has drawn once over a
  // target that held red everywhere.
  static std::array<float, 4> drawnAt(RayMarchReflectionPass& pass, int x) {
    bind(*pass.target);
    clearColour(1.0f, 0.0f, 0.0f, 1.0f);
    unbind(*pass.target);
    pass.setsPassIndex = true;
    pass.execute(0.0f, reflectionMode);
    return texel(colourTexture(*pass.target, 0), 0, x, 9);
  }
};

TEST_F(RayMarchReflectionPassTest, TheMarkedPixelsAreDrawnByTheirCopyAndTheRestLeftTransparentBlack) {
  RayMarchReflectionPass pass(size, size, {.colourCount = 1, .withDepth = true});
  pass.setProgram(modeProgram);
  for (int x : {0, 15}) EXPECT_EQ(drawnAt(pass, x), (std::array<float, 4>{0.25f, 0.15625f, 0.0f, 1.0f})) << x;
  for (int x : {16, 31}) EXPECT_EQ(drawnAt(pass, x), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f})) << x;
}

TEST_F(RayMarchReflectionPassTest, AProgramWithoutPassModesAndATargetWithoutDepthDrawWhole) {
  RayMarchReflectionPass plain(size, size, {.colourCount = 1, .withDepth = true});
  plain.setProgram(plainProgram);
  for (int x : {0, 31})
    EXPECT_EQ(drawnAt(plain, x), (std::array<float, 4>{0.875f, 0.15625f, 0.0f, 1.0f})) << x;

  RayMarchReflectionPass flat(size, size, {.colourCount = 1});
  flat.setProgram(modeProgram);
  EXPECT_EQ(drawnAt(flat, 3)[0], 0.75f);
  EXPECT_EQ(drawnAt(flat, 28)[0], 1.0f);
}

TEST_F(RayMarchReflectionPassTest, TheColourMaskClearColourAndDepthStateStayAsTheyWere) {
  RayMarchReflectionPass pass(size, size, {.colourCount = 1, .withDepth = true});
  pass.setProgram(modeProgram);
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  const DepthState before = {
      .enabled = GL_TRUE, .mask = GL_FALSE, .func = GL_NOTEQUAL, .range = {0.125f, 0.875f}};
  restoreDepthState(before);
  pass.setsPassIndex = true;
  pass.execute(0.0f, reflectionMode);
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ((std::array<float, 4>{clear[0], clear[1], clear[2], clear[3]}),
            (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_TRUE);
  EXPECT_EQ(mask[1], GL_FALSE);
  expectDepthState(before);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  restoreDepthState({});
}

}  // namespace
