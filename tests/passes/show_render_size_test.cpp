// show_render_size_test.cpp — the run-time render size on the test context: a frame drawn at a
// smaller size fills the whole window, the state around it is kept, and the window's own size
// draws straight into the window.
#include "passes/show_render_size.h"

#include <gtest/gtest.h>

#include "gpu/program_table.h"
#include "shaders/program_ids.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int windowSize = 64;

// Fills the framebuffer bound with colour inside x0..x1 × y0..y1 (pixels), through the scissor.
void fill(int x0, int y0, int x1, int y1, float r, float g, float b) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  clearColour(r, g, b, 1);
  glDisable(GL_SCISSOR_TEST);
}

class ShowRenderSizeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    buildPassTestPrograms({{programCopy, testCopyText}});
  }

  void SetUp() override {
    startAtWindow(windowSize);
    windowWidth = windowSize;
    windowHeight = windowSize;
    renderWidth = windowSize;
    renderHeight = windowSize;
    clearColour(0, 1, 0, 1);
  }

  void TearDown() override {
    setShowRenderSize(windowSize, windowSize);
    releaseShowFrameTarget();
    renderWidth = 1280;
    renderHeight = 720;
    windowWidth = 1280;
    windowHeight = 720;
  }
};

TEST_F(ShowRenderSizeTest, AFrameAtAQuarterWidthAndAnEighthHeightFillsTheWindow) {
  setShowRenderSize(16, 8);
  EXPECT_EQ(renderWidth, 16);
  EXPECT_EQ(renderHeight, 8);
  beginShowFrame();
  EXPECT_NE(boundFramebuffer(), 0u) << "the frame goes into a target of the render size";
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 16, 8}));
  // Red on the left half, blue on the right, white in the top row.
  fill(0, 0, 8, 8, 1, 0, 0);
  fill(8, 0, 16, 8, 0, 0, 1);
  fill(0, 7, 16, 8, 1, 1, 1);
  endShowFrame();
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));
  std::vector<TestPixel> window = readPixels(0, 0, windowSize, windowSize);
  auto at = [&](int x, int y) { return window[static_cast<size_t>(y * windowSize + x)]; };
  const TestPixel red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, white = {255, 255, 255, 255},
                  green = {0, 255, 0, 255};
  // Each render pixel covers 4 x 8 window pixels; away from the edges between colours the
  // linear filter gives the colour itself, and no green of the window is left anywhere.
  EXPECT_EQ(at(0, 0), red);
  EXPECT_EQ(at(27, 40), red);
  EXPECT_EQ(at(36, 40), blue);
  EXPECT_EQ(at(63, 0), blue);
  EXPECT_EQ(at(0, 63), white);
  EXPECT_EQ(at(63, 63), white);
  for (const TestPixel& pixel : window) ASSERT_NE(pixel, green);
}

TEST_F(ShowRenderSizeTest, ScalingKeepsTheProgramTheActiveUnitAndItsTexture) {
  GLuint held = solidTexture(0, 0, 0, 1);
  useProgram(programCopy);
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, held);
  gl.glActiveTexture(GL_TEXTURE5);
  setShowRenderSize(32, 32);
  beginShowFrame();
  endShowFrame();
  EXPECT_EQ(currentProgram(), static_cast<GLint>(programHandle(programCopy)));
  EXPECT_EQ(activeTextureUnit(), GL_TEXTURE5);
  gl.glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(boundTexture2D(), held);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &held);
  gl.glUseProgram(0);
}

TEST_F(ShowRenderSizeTest, TheTargetFollowsEachNewSizeAndTheWindowsOwnSizeDrawsStraightIn) {
  setShowRenderSize(16, 8);
  beginShowFrame();
  endShowFrame();
  setShowRenderSize(32, 16);
  beginShowFrame();
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 32, 16}));
  fill(0, 0, 32, 16, 1, 0, 0);
  endShowFrame();
  EXPECT_EQ(readPixel(63, 63), (TestPixel{255, 0, 0, 255}));

  setShowRenderSize(windowSize, windowSize);
  glViewport(0, 0, 10, 10);
  beginShowFrame();
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 10, 10})) << "the window's frame keeps the viewport it has";
  fill(0, 0, windowSize, windowSize, 0, 0, 1);
  endShowFrame();
  EXPECT_EQ(readPixel(63, 63), (TestPixel{0, 0, 255, 255})) << "nothing is scaled over the frame";
}

// A side that leaves the pipelines' eighth-size targets empty, or one beyond the window, stops.
TEST_F(ShowRenderSizeTest, ASizeOutsideEightToTheWindowStopsWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int width, height;
  };
  for (Case c : {Case{7, 8}, Case{8, 7}, Case{65, 8}, Case{8, 65}, Case{0, 0}, Case{-16, 9}}) {
    EXPECT_EXIT(setShowRenderSize(c.width, c.height), testing::ExitedWithCode(1),
                "render size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                    ": each side must be at least 8 and at most the window's 64x64")
        << c.width << "x" << c.height;
  }
  setShowRenderSize(8, 8);
  EXPECT_EQ(renderWidth, 8);
}

}  // namespace
