// temporal_aa_pass_test.cpp — the anti-aliasing pass on the test context: histories that
// alternate and carry one frame to the next, black restarts on resize, and its uniforms.
#include "passes/temporal_aa_pass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "gpu/program_table.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

// The window is larger than the passes drawn here (32x18 for most), so a pass that kept the
// window's 64x64 viewport would not pass for one that sets its own.
constexpr int windowSize = 64;
// One key serves twice: the shader text is built under it, and the uniform test reads the values
// back from the same program.
constexpr int taaProgram = 33;

// Output 0 shows the history on unit 1; output 1 (the next history) takes the current image.
const char* const taaText = R"(#version 430
layout(location = 20, binding = 0) uniform sampler2D current;
layout(location = 21, binding = 1) uniform sampler2D history;
layout(location = 0) uniform int frame = -1;
layout(location = 4) uniform mat4 projection = mat4(0.0);
layout(location = 10) uniform float fov = -1.0;
layout(location = 11) uniform vec3 previousPosition = vec3(-1.0);
layout(location = 12) uniform vec3 previousForward = vec3(-1.0);
layout(location = 13) uniform vec3 previousUp = vec3(-1.0);
layout(location = 1000) uniform vec2 pixelsize = vec2(-1.0);
in vec2 uv;
layout(location = 0) out vec4 resolved;
layout(location = 1) out vec4 nextHistory;
void main() {
  resolved = texture(history, uv);
  nextHistory = texture(current, uv);
  float sum = float(frame) + projection[0][0] + fov + previousPosition.x + previousForward.y + previousUp.z
      + pixelsize.x + boundUniforms();
  if (sum < -1e30) resolved = vec4(0.5);
}
)";

// The tolerance of 0.002 is about half an 8-bit step (1/255 is 0.0039), so neighbouring levels
// stay distinguishable. Non-fatal checks let one mismatch report all four channels.
void expectTexel(GLuint texture, int x, int y, float r, float g, float b, float a) {
  std::array<float, 4> t = texel(texture, 0, x, y);
  EXPECT_NEAR(t[0], r, 0.002f);
  EXPECT_NEAR(t[1], g, 0.002f);
  EXPECT_NEAR(t[2], b, 0.002f);
  EXPECT_NEAR(t[3], a, 0.002f);
}

// The context and the program are made once for the suite; the render size and frame index are
// globals, set before each test and put back after it.
class TemporalAAPassTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    buildPassTestPrograms({{taaProgram, taaText}});
    ensureBankSlots(400);
  }

  void SetUp() override {
    startAtWindow(windowSize);
    renderWidth = 32;
    renderHeight = 18;
  }

  void TearDown() override {
    // The uniform test changes all three globals, and whatever runs later in the same process
    // would otherwise inherit its values.
    renderWidth = 1280;
    renderHeight = 720;
    frameIndex = 0;
  }
};

// As the shader shows the history and stores the current image, output 0 lags the input by one
// frame: red in gives black out, green in gives red, blue in gives green. A different colour each
// frame tells which frame was read.
TEST_F(TemporalAAPassTest, TheHistoryWrittenInFrameNIsTheOneReadInFrameNPlusOne) {
  GLuint red = solidTexture(1, 0, 0, 1), green = solidTexture(0, 1, 0, 1), blue = solidTexture(0, 0, 1, 1);
  TemporalAAPass pass(32, 18);
  EXPECT_EQ(pass.outputCount(), 2);
  EXPECT_FALSE(pass.mipmapped);
  // The names are kept here because the pass swaps the array's entries: after execute, entry 0 is
  // the texture just written, which was entry 1 before.
  GLuint first = pass.historyTextures[0], second = pass.historyTextures[1];

  pass.inputs.push(red);
  pass.execute(0, 2);
  expectTexel(pass.output(0), 5, 5, 0, 0, 0, 0);  // the first frame reads a black history
  EXPECT_EQ(pass.historyTextures[0], second) << "written this frame";
  expectTexel(second, 5, 5, 1, 0, 0, 1);

  // The slot is overwritten, not pushed, so the pass keeps a single input.
  pass.inputs[0] = green;
  pass.execute(0, 2);
  expectTexel(pass.output(0), 5, 5, 1, 0, 0, 1);
  EXPECT_EQ(pass.historyTextures[0], first);
  expectTexel(first, 5, 5, 0, 1, 0, 1);

  pass.inputs[0] = blue;
  pass.execute(0, 2);
  // (31, 17) is the last texel of 32x18, so the draw must have covered the whole target.
  expectTexel(pass.output(0), 31, 17, 0, 1, 0, 1);
  EXPECT_EQ(pass.historyTextures[0], second);
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentProgram(), 0);
  glDeleteTextures(1, &red);
  glDeleteTextures(1, &green);
  glDeleteTextures(1, &blue);
}

TEST_F(TemporalAAPassTest, OutputOneIsDetachedAtTheFirstDrawAndTheHistoryTakesItsPlace) {
  GLuint red = solidTexture(1, 0, 0, 1);
  TemporalAAPass pass(32, 18);
  pass.inputs.push(red);
  pass.execute(0, 2);
  // The attachment query works on the bound framebuffer, and the pass leaves 0 bound, so the
  // target is bound just for the query.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, pass.target->framebuffer.name);
  GLint attached = attachmentParameter(GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The swap has already happened, so the texture attached during the draw is now entry 0.
  EXPECT_EQ(static_cast<GLuint>(attached), pass.historyTextures[0]);
  EXPECT_NE(static_cast<GLuint>(attached), pass.output(1));
  // The shader wrote red to location 1. Output 1 is still black, which shows that the red went to
  // the history instead.
  expectTexel(pass.output(1), 3, 3, 0, 0, 0, 0);
  glDeleteTextures(1, &red);
}

TEST_F(TemporalAAPassTest, AResizeRestartsBothHistoriesBlackAtTheNewSizeEachTime) {
  GLuint red = solidTexture(1, 0, 0, 1);
  TemporalAAPass pass(32, 18);
  pass.inputs.push(red);
  // Two frames are needed to write red into both histories; after one, a resize that failed to
  // clear the other would go unnoticed.
  pass.execute(0, 2);
  pass.execute(0, 2);
  expectTexel(pass.output(0), 5, 5, 1, 0, 0, 1);

  // The second size is the original one again, so going back must also clear, after the 16x16
  // round has filled both histories with red.
  for (auto [w, h] : {std::pair{16, 16}, std::pair{32, 18}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    pass.resize(w, h);
    for (GLuint history : pass.historyTextures) {
      EXPECT_EQ(textureLevelParameter(history, 0, GL_TEXTURE_WIDTH), w);
      EXPECT_EQ(textureLevelParameter(history, 0, GL_TEXTURE_HEIGHT), h);
      EXPECT_EQ(textureLevelParameter(history, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
      expectTexel(history, w - 1, h - 1, 0, 0, 0, 0);
    }
    EXPECT_EQ(pass.target->width, w) << "the output follows the history";
    EXPECT_EQ(pass.width, w);
    // The first frame after the resize reads black and the second reads the red written by the
    // first, so alternation goes on at the new size.
    pass.execute(0, 2);
    expectTexel(pass.output(0), w - 1, h - 1, 0, 0, 0, 0);
    pass.execute(0, 2);
    expectTexel(pass.output(0), w - 1, h - 1, 1, 0, 0, 1);
  }
  glDeleteTextures(1, &red);
}

TEST_F(TemporalAAPassTest, UploadsFrameRenderPixelSizeLastFramesCameraAndTheProjection) {
  ParameterBank& bank = engine().parameters;
  // Slots 18 to 26 get 0.5 to 8.5, three each for position, forward and up. The checks below take
  // a different component of each: slot 18 is 0.5, slot 22 is 4.5, slot 26 is 8.5, so a shifted or
  // swapped vector shows.
  for (int i = 0; i < 9; ++i) bank.previous[18u + static_cast<uint32_t>(i)] = 0.5f + static_cast<float>(i);
  bank.current[27] = 60.0f;
  // 64x32 differs from the pass's 32x18, so the pixel size reveals its source, and it gives the
  // projection an aspect of exactly 2.
  renderWidth = 64;
  renderHeight = 32;
  frameIndex = 41;
  TemporalAAPass pass(32, 18);
  GLuint red = solidTexture(1, 0, 0, 1);
  pass.inputs.push(red);
  pass.execute(0, 2);

  EXPECT_EQ(uniformInt(taaProgram, 0), 41);
  EXPECT_FLOAT_EQ(uniformFloat(taaProgram, 1000, 0), 1 / 64.0f) << "from the render size, not the pass";
  EXPECT_FLOAT_EQ(uniformFloat(taaProgram, 1000, 1), 1 / 32.0f);
  EXPECT_FLOAT_EQ(uniformFloat(taaProgram, 11, 0), 0.5f);
  EXPECT_FLOAT_EQ(uniformFloat(taaProgram, 12, 1), 4.5f);
  EXPECT_FLOAT_EQ(uniformFloat(taaProgram, 13, 2), 8.5f);
  EXPECT_FLOAT_EQ(uniformFloat(taaProgram, 10), 60.0f);
  // gluPerspective(60, 2, 0.1, 10000): f = 1 / tan(30 degrees).
  double f = 1.0 / std::tan(M_PI / 6);
  // The matrix is column-major: element 0 is f / aspect (1.732 / 2 = 0.866), element 5 is f, and
  // element 11 is the -1 that puts -z into w.
  EXPECT_NEAR(uniformFloat(taaProgram, 4, 0), f / 2, 1e-5);
  EXPECT_NEAR(uniformFloat(taaProgram, 4, 5), f, 1e-5);
  EXPECT_FLOAT_EQ(uniformFloat(taaProgram, 4, 11), -1.0f);

  // The bank belongs to the shared engine and outlives this test, so the slots are zeroed again.
  for (int i = 0; i < 9; ++i) bank.previous[18u + static_cast<uint32_t>(i)] = 0;
  bank.current[27] = 0;
  glDeleteTextures(1, &red);
}

}  // namespace
