// vertex_shaders_gl_test.cpp — FullScreenVS and QuadVS cover their viewport exactly once, with
// ndc and uv interpolated across it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"
#include "tests/support/gl_test_context.h"

namespace {

// Draws two of the built-in vertex texts, picked by these indices into stageTexts, with small
// fragment shaders whose output is data, not colour. makeCountTarget() comes first: it makes the
// context and leaves a cleared framebuffer bound with additive blending on, so overlapping
// fragments add up. The draw follows, then readCounts(), which copies the pixels out, turns
// blending off and deletes the target, so a target can be read once. The checks after that work on
// plain floats.
constexpr int fullScreenText = 1;
constexpr int quadText = 20;

// Adds (1, uv, ndc.x) per fragment, so a pixel drawn twice shows a count of 2.
const char* const countingFragment =
    "#version 430\n"
    "layout(location = 0) in vec2 ndc;\n"
    "layout(location = 1) in vec2 uv;\n"
    "out vec4 colour;\n"
    "void main() { colour = vec4(1.0, uv, ndc.x); }\n";

// FullScreenVS matches its outputs by name, so its fragment side declares them by name.
const char* const countingFragmentByName =
    "#version 430\n"
    "in vec2 ndc;\n"
    "in vec2 uv;\n"
    "out vec4 colour;\n"
    "void main() { colour = vec4(1.0, uv, ndc.x); }\n";

struct CountTarget {
  GLuint framebuffer = 0;
  GLuint texture = 0;
  int width = 0;
  int height = 0;
};

CountTarget makeCountTarget(int width, int height) {
  createTestGlContext();
  CountTarget target;
  target.width = width;
  target.height = height;
  glGenTextures(1, &target.texture);
  glBindTexture(GL_TEXTURE_2D, target.texture);
  // A float format keeps values unclamped: ndc.x goes down towards -1 and a count may pass 1, both
  // of which a normalized format would cut off.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glGenFramebuffers(1, &target.framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
  EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, width, height);
  // All four channels have to start at zero, alpha too, since it carries ndc.x.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  return target;
}

std::vector<float> readCounts(const CountTarget& target) {
  std::vector<float> pixels(static_cast<size_t>(target.width) * target.height * 4);
  // Rows come bottom first, as glViewport counts them, and 16-byte pixels need no row padding, so
  // pixel x, y starts at (y * width + x) * 4.
  glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, pixels.data());
  glDisable(GL_BLEND);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &target.framebuffer);
  glDeleteTextures(1, &target.texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return pixels;
}

// Every pixel inside the viewport drawn once with uv at the pixel centre; every other pixel not
// drawn at all.
void expectViewportCoveredOnce(const std::vector<float>& pixels, int width, int height, int vx, int vy,
                               int vw, int vh) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      bool inside = x >= vx && x < vx + vw && y >= vy && y < vy + vh;
      if (!inside) {
        ASSERT_EQ(p[0], 0.0f);
        continue;
      }
      ASSERT_EQ(p[0], 1.0f);
      // In a viewport with vx = 3 and vw = 9, pixel 3 expects u = 0.5 / 9, about 0.056, and ndc.x
      // about -0.889; pixel 11 expects u = 8.5 / 9, about 0.944.
      float u = (x - vx + 0.5f) / vw;
      float v = (y - vy + 0.5f) / vh;
      EXPECT_NEAR(p[1], u, 1e-5);
      EXPECT_NEAR(p[2], v, 1e-5);
      EXPECT_NEAR(p[3], u * 2 - 1, 1e-5);
    }
  }
}

// Three vertices without attribute arrays, as the passes draw it.
void drawFullScreenTriangle() {
  GLuint program = buildTestProgram(
      {{GL_VERTEX_SHADER, stageTexts[fullScreenText]}, {GL_FRAGMENT_SHADER, countingFragmentByName}});
  ASSERT_NE(program, 0u);
  gl.glUseProgram(program);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
  gl.glUseProgram(0);
  gl.glDeleteProgram(program);
}

TEST(FullScreenVS, CoversEveryPixelOfTheViewportExactlyOnce) {
  CountTarget target = makeCountTarget(17, 11);
  // A viewport inside the target shows that the triangle's overhang is clipped, not drawn.
  const int vx = 3, vy = 2, vw = 9, vh = 7;
  // Has to follow makeCountTarget(), which sets the viewport to the whole target.
  glViewport(vx, vy, vw, vh);
  drawFullScreenTriangle();
  expectViewportCoveredOnce(readCounts(target), target.width, target.height, vx, vy, vw, vh);
}

void drawQuad(const float corners[4][4]) {
  GLuint program =
      buildTestProgram({{GL_VERTEX_SHADER, stageTexts[quadText]}, {GL_FRAGMENT_SHADER, countingFragment}});
  // The off-centre test expects an empty target, which a program that failed to build would leave
  // as well, so only this check tells the two apart.
  ASSERT_NE(program, 0u);
  GLuint buffer = 0;
  gl.glGenBuffers(1, &buffer);
  gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // The size is spelled out because corners is a pointer here, and sizeof would give the pointer's
  // size.
  gl.glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 16, corners, GL_STATIC_DRAW);
  gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl.glEnableVertexAttribArray(0);
  gl.glUseProgram(program);
  // The strip makes triangles from corners 0, 1, 2 and 1, 2, 3, so callers list the bottom pair
  // first, then the top pair, each left to right.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl.glUseProgram(0);
  gl.glDisableVertexAttribArray(0);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glDeleteBuffers(1, &buffer);
  gl.glDeleteProgram(program);
}

TEST(QuadVS, ARectangleAcrossTheCentreBecomesTheWholeScreen) {
  CountTarget target = makeCountTarget(13, 9);
  const float corners[4][4] = {
      {-0.3f, -0.2f, 0, 1}, {0.25f, -0.2f, 0, 1}, {-0.3f, 0.1f, 0, 1}, {0.25f, 0.1f, 0, 1}};
  drawQuad(corners);
  expectViewportCoveredOnce(readCounts(target), target.width, target.height, 0, 0, target.width,
                            target.height);
}

TEST(QuadVS, ARectangleOffTheCentreCollapsesAndDrawsNothing) {
  CountTarget target = makeCountTarget(13, 9);
  // All corners have positive x and y, so unlike the rectangle above this one does not contain the
  // origin.
  const float corners[4][4] = {
      {0.2f, 0.2f, 0, 1}, {0.6f, 0.2f, 0, 1}, {0.2f, 0.5f, 0, 1}, {0.6f, 0.5f, 0, 1}};
  drawQuad(corners);
  std::vector<float> pixels = readCounts(target);
  for (size_t i = 0; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 0.0f) << "pixel " << i / 4;
}

}  // namespace
