// feedback_pass_test.cpp — the feedback pass on the test context: the previous result on unit
// 31, fixed output names, the floored frame time and draw-once.
#include "passes/feedback_pass.h"

#include <gtest/gtest.h>

#include "engine/dispatch.h"
#include "gpu/program_table.h"
#include "shell/gl_functions.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

// Runs the feedback pass with a small accumulating program in place of its own and reads the
// textures back. With a red input of 1, each drawn frame adds 0.25 to the previous result, so the
// red value tells how many frames have built on one another. The tests use that count to check
// history order, draw-once and resizing. Programs are built once for the suite, while window state
// and frame time are set again before each test.
constexpr int windowSize = 64;
constexpr int feedbackProgram = 15;
constexpr int copyProgram = 16;

// Adds a quarter of its input to the previous result each frame.
const char* const feedbackText = R"(#version 430
layout(location = 20, binding = 0) uniform sampler2D image;
layout(location = 21, binding = 31) uniform sampler2D previous;
layout(location = 800) uniform float frameTime = -1.0;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  colour = texture(previous, uv) + 0.25 * texture(image, uv);
  if (frameTime + boundUniforms() < -1e30) colour = vec4(0.5);
}
)";

// One texel stands for the whole texture because the inputs are a single colour. Texel (3, 3) must
// lie inside the smallest target used here, 16 x 8.
float red(GLuint texture) { return texel(texture, 0, 3, 3)[0]; }

class FeedbackPassTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    buildPassTestPrograms({{feedbackProgram, feedbackText}, {copyProgram, testCopyText}});
    ensureBankSlots(400);
  }

  void SetUp() override {
    startAtWindow(windowSize);
    // Set before each test because one of them changes this global to 0.
    deltaTime = 0.5f;
  }
};

TEST_F(FeedbackPassTest, EachFrameReadsThePreviousResultAndTheOutputKeepsItsName) {
  GLuint input = solidTexture(1, 0, 0, 1);
  FeedbackPass pass(32, 18, {.program = feedbackProgram, .colourCount = 1});
  // Taken once, before any frame: the loop reads through this name, so a pass that swapped
  // textures instead of copying would fail here.
  GLuint output = pass.output(0);
  EXPECT_FLOAT_EQ(red(output), 0.0f) << "starts black";
  pass.inputs.push(input);
  for (int frame = 1; frame <= 3; ++frame) {
    pass.execute(0, 9);
    EXPECT_NEAR(red(output), 0.25f * static_cast<float>(frame), 0.002f) << "frame " << frame;
    EXPECT_EQ(pass.output(0), output);
  }
  EXPECT_NEAR(red(colourTexture(pass.historyTargets[1], 0)), 0.75f, 0.002f) << "[1] received the newest";
  // One frame behind: after three frames [1] holds 3 x 0.25 and [0] holds 2 x 0.25.
  EXPECT_NEAR(red(colourTexture(pass.historyTargets[0], 0)), 0.5f, 0.002f);
  EXPECT_EQ(currentProgram(), 0) << "the result is copied without a program";
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));
  glDeleteTextures(1, &input);
}

TEST_F(FeedbackPassTest, TheFrameTimeReachesLocation800AndARepeatedFrameGivesTheFloor) {
  GLuint input = solidTexture(1, 0, 0, 1);
  FeedbackPass pass(16, 16, {.program = feedbackProgram, .colourCount = 1});
  pass.inputs.push(input);
  pass.execute(0, 9);
  // A uniform's value stays in its program object, so it can be read after the draw.
  EXPECT_FLOAT_EQ(uniformFloat(feedbackProgram, 800), 0.5f);
  deltaTime = 0;
  pass.execute(0, 9);
  EXPECT_FLOAT_EQ(uniformFloat(feedbackProgram, 800), 0.0001f);
  glDeleteTextures(1, &input);
}

TEST_F(FeedbackPassTest, ADrawOncePassRunsItsProgramOnceAndKeepsThatCopy) {
  GLuint input = solidTexture(1, 0, 0, 1);
  FeedbackPass pass(16, 16, {.program = feedbackProgram, .colourCount = 1, .drawOnce = true});
  pass.inputs.push(input);
  pass.execute(0, 9);
  pass.execute(0, 9);
  EXPECT_TRUE(pass.drawn);
  // A second run of the program would have given 0.5.
  EXPECT_NEAR(red(pass.output(0)), 0.25f, 0.002f);
  glDeleteTextures(1, &input);
}

// A change of render size carries the state over: each history becomes the old one scaled to the
// new size, and the next frame builds on it.
TEST_F(FeedbackPassTest, AResizeScalesTheStateIntoHistoriesOfTheNewSizeAndTheNextFrameBuildsOnIt) {
  GLuint input = solidTexture(1, 0, 0, 1);
  FeedbackPass pass(32, 18, {.program = feedbackProgram, .colourCount = 1});
  pass.inputs.push(input);
  pass.execute(0, 9);
  pass.execute(0, 9);
  // A unit other than the default, so that a resize which merely reset to unit 0 would be noticed.
  gl.glActiveTexture(GL_TEXTURE5);
  gl.glUseProgram(0);
  pass.resize(16, 8);
  EXPECT_EQ(activeTextureUnit(), GL_TEXTURE5);
  EXPECT_EQ(currentProgram(), 0);
  gl.glActiveTexture(GL_TEXTURE0);
  for (const RenderTarget& history : pass.historyTargets) {
    EXPECT_EQ(history.width, 16);
    EXPECT_EQ(history.height, 8);
  }
  EXPECT_NEAR(red(colourTexture(pass.historyTargets[1], 0)), 0.5f, 0.002f);
  // The two histories differ after two frames, which shows that each was scaled from its own old
  // content.
  EXPECT_NEAR(red(colourTexture(pass.historyTargets[0], 0)), 0.25f, 0.002f);
  EXPECT_EQ(pass.target->width, 16);
  pass.execute(0, 9);
  // 0.5 carried over plus 0.25; a history cleared by the resize would give 0.25.
  EXPECT_NEAR(red(pass.output(0)), 0.75f, 0.002f);
  glDeleteTextures(1, &input);
}

}  // namespace
