// program_pass_test.cpp — ProgramPass::execute on the test context, over a program table of
// the test's own: standard uniforms, the extra uniform, inputs, the pass index, draw-once and
// drawing without a target.
#include "passes/program_pass.h"

#include <GL/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "gpu/image_texture.h"
#include "gpu/program_table.h"
#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/gl_call_log.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/support/gl_test_context.h"

namespace {

using testing::Contains;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// Runs one ProgramPass at a time over a small program table and checks what it leaves behind:
// uniform values, pixels, GL state and the log of GL calls. The suite setup makes the context, the
// programs and the bank slots; before each test the window state and the probe programs' sentinels
// are restored, because uniform values stay in a program between draws. A test picks a probe
// program to see what was uploaded, or the bare one to see what was left out. frameIndex and the
// parameter bank are shared, so tests that change them set them back.
constexpr int windowSize = 64;

// Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3), so one triangle covers the viewport
// without a vertex buffer. At the right edge p.x = 1 gives uv.x = 1 * 0.5 + 0.5 = 1.
const char* const fullScreenText = R"(#version 430
out vec2 uv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Declares every location a program pass may set, with sentinels as defaults, and shows its
// inputs, red from unit 0 and green from unit 1, and in blue the mode at 1023 that the draw saw,
// as mode / 8 (0 for the sentinel).
const char* const probeText = R"(#version 430
layout(location = 0) uniform float time = -1.0;
layout(location = 999) uniform vec4 tuning = vec4(-1.0);
layout(location = 1000) uniform vec2 pixelsize = vec2(-1.0);
layout(location = 1001) uniform float level = -1.0;
layout(location = 1002) uniform float scale = -1.0;
layout(location = 1013) uniform int frame = -1;
layout(location = 1023) uniform float mode = -1.0;
layout(location = 20, binding = 0) uniform sampler2D input0;
layout(location = 21, binding = 1) uniform sampler2D input1;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  colour = vec4(texture(input0, uv).r, texture(input1, uv).g, max(mode, 0.0) / 8.0, 1.0);
  if (time + tuning.x + pixelsize.x + level + scale + float(frame) + mode < -1e30) colour = vec4(0.5);
}
)";

// Declares none of them and paints its input 0 with blue added. Samplers carry explicit
// locations: the linker may otherwise give one location 0, which would count as declaring time.
const char* const bareText = R"(#version 430
layout(location = 20, binding = 0) uniform sampler2D input0;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() { colour = vec4(texture(input0, uv).rg, 1.0, 1.0); }
)";

// Program 3 binds tuning (999) to bank slots 10-13; programs 11 and 16 bind nothing.
constexpr int bindingProgram = 3;
constexpr int probeProgram = 11;
constexpr int bareProgram = 16;
// One more than the highest index in use, so that indexes 0 to 16 all exist; those without a role
// of their own get the bare text.
constexpr int testProgramCount = 17;

// programTable is left pointing at this array and the next, hence their static storage.
ShaderStage testStages[2 * testProgramCount];
int testStageCounts[testProgramCount];

void buildTestPrograms() {
  for (int i = 0; i < testProgramCount; ++i) {
    bool probe = i == bindingProgram || i == probeProgram;
    testStages[2 * i] = {GL_VERTEX_SHADER, &fullScreenText};
    // A stage takes the address of the text pointer, so the pointer itself must outlive the build,
    // not only the characters.
    testStages[2 * i + 1] = {GL_FRAGMENT_SHADER, probe ? &probeText : &bareText};
    testStageCounts[i] = 2;
  }
  programTable.stageTable = testStages;
  programTable.stageTotal = 2 * testProgramCount;
  programTable.stageCounts = testStageCounts;
  programTable.programTotal = testProgramCount;
  ASSERT_EQ(buildPrograms(nullptr), 2 * testProgramCount);
}

template <typename Function>
Function entryPoint(const char* name) {
  auto function = reinterpret_cast<Function>(platformGetProcAddress(name));
  EXPECT_NE(function, nullptr) << name;
  return function;
}

float uniformFloat(int program, int location, int component = 0) {
  static auto getUniformfv = entryPoint<PFNGLGETUNIFORMFVPROC>("glGetUniformfv");
  // Room for a vec4, the widest uniform in these texts; component must be 0 to 3.
  float values[4] = {};
  getUniformfv(programHandle(program), location, values);
  return values[component];
}

int uniformInt(int program, int location) {
  static auto getUniformiv = entryPoint<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
  int value = 0;
  getUniformiv(programHandle(program), location, &value);
  return value;
}

// Back to the sentinels of the probe text, so that no test sees another's values.
void resetProbeUniforms(int program) {
  // glUniform calls write to the program in use, so the one to reset has to be current.
  gl.glUseProgram(programHandle(program));
  // -1 is a value no test here expects an upload to send, so reading it back means that the pass
  // left the location alone.
  for (int location : {0, 1001, 1002, 1023}) gl.glUniform1f(location, -1.0f);
  gl.glUniform2f(1000, -1.0f, -1.0f);
  gl.glUniform4f(999, -1.0f, -1.0f, -1.0f, -1.0f);
  gl.glUniform1i(1013, -1);
  gl.glUseProgram(0);
}

// A texture of one colour, 8 x 8 RGBA8.
GLuint solidTexture(float r, float g, float b) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Without this the default filter would want mipmaps, and a texture with only level 0 would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  GLuint framebuffer = bindFramebufferWith(GL_TEXTURE_2D, texture);
  glViewport(0, 0, 8, 8);
  clearColour(r, g, b, 1);
  // Goes back to framebuffer 0 and the window's viewport, not to what was bound before. A test
  // that binds a framebuffer of its own must make its textures first.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  deleteFramebuffer(framebuffer);
  glViewport(0, 0, windowSize, windowSize);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

void expectColour(const std::array<float, 4>& texel, float r, float g, float b) {
  // One step of an 8-bit channel is about 0.004, so 0.01 allows for rounding. Alpha is not
  // compared.
  EXPECT_NEAR(texel[0], r, 0.01f);
  EXPECT_NEAR(texel[1], g, 0.01f);
  EXPECT_NEAR(texel[2], b, 0.01f);
}

class ProgramPassTest : public testing::Test {
 protected:
  // PixelSizeTest inherits this, so it runs once for each of the two suites, and the second run
  // adds another 16 slots to the bank. The context comes first, as the programs and textures are
  // made in it.
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    buildTestPrograms();
    createImageTextures();
    // Room for the bank slots program 3 reads.
    ParameterDesc desc;
    // Sixteen slots reach past slot 13, the last one program 3 reads.
    desc.componentCount = 16;
    for (int i = 0; i < 16; ++i) desc.defaults.push(0.0f);
    engine().parameters.addParameter(desc);
  }

  void SetUp() override {
    startAtWindow(windowSize);
    resetProbeUniforms(probeProgram);
    resetProbeUniforms(bindingProgram);
  }
};

struct PixelSizeCase {
  float scale;
  float pixelWidth, pixelHeight;  // what location 1000 receives
  // Whole pixels, rounded from the same division: 1280 / 3 = 426.667 gives 427, while 720 / 3 is
  // exactly 240.
  int targetWidth, targetHeight;
};

class PixelSizeTest : public ProgramPassTest, public testing::WithParamInterface<PixelSizeCase> {};

// From the render size divided by scale, not from the rounded target: 1280 / 3 is 426.667.
INSTANTIATE_TEST_SUITE_P(Scales, PixelSizeTest,
                         testing::Values(PixelSizeCase{4, 1 / 320.0f, 1 / 180.0f, 320, 180},
                                         PixelSizeCase{3, 1 / (1280 / 3.0f), 1 / 240.0f, 427, 240}));

TEST_P(PixelSizeTest, UploadsThePixelSizeAndScaleOfTheStoredRenderSize) {
  const PixelSizeCase& c = GetParam();
  ProgramPass pass(1280, 720, {.program = probeProgram, .scale = c.scale, .colourCount = 1});
  pass.execute(0, 0);
  // The comparison is tight enough to tell the two sizes apart: 1 / 426.667 is 0.0023438, while 1
  // / 427 would be 0.0023419.
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 1000, 0), c.pixelWidth);
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 1000, 1), c.pixelHeight);
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 1002), c.scale);
  EXPECT_EQ(pass.target->width, c.targetWidth);
  EXPECT_EQ(pass.target->height, c.targetHeight);
  EXPECT_TRUE(pass.drawn);
}

TEST_F(ProgramPassTest, UploadsTimeFrameIndexAndTheExtraUniformOnEveryExecute) {
  ProgramPass pass(16, 16, {.program = probeProgram, .colourCount = 1});
  frameIndex = 77;
  pass.setExtraUniform(1001, 1.0f);
  // The second argument is the pass's position. It must not show up at 1023 here, since
  // setsPassIndex is off.
  pass.execute(5.5f, 2);
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 0), 5.5f);
  EXPECT_EQ(uniformInt(probeProgram, 1013), 77);
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 1001), 1.0f);
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 1023), -1.0f) << "the position is set only with setsPassIndex";

  // With the sentinels back, a value left from the first execute cannot be mistaken for a new
  // upload. The extra uniform is not set again, so the 1.0 read below shows that the pass
  // remembers it.
  resetProbeUniforms(probeProgram);
  frameIndex = 78;
  pass.execute(6.0f, 2);
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 1001), 1.0f);
  EXPECT_EQ(uniformInt(probeProgram, 1013), 78);

  resetProbeUniforms(probeProgram);
  // Location -1 turns the extra uniform off, so 1001 keeps its sentinel.
  pass.setExtraUniform(-1, 2.0f);
  pass.execute(6.0f, 2);
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 1001), -1.0f);
  frameIndex = 0;
}

// The picture shows the value the draw used: set after the draw, the first frame would see the
// sentinel and each later one the position before.
TEST_F(ProgramPassTest, WithSetsPassIndexTheDrawSeesThePositionAtLocation1023) {
  ProgramPass pass(16, 16, {.program = probeProgram, .colourCount = 1});
  pass.setsPassIndex = true;
  pass.execute(0, 3);
  EXPECT_FLOAT_EQ(uniformFloat(probeProgram, 1023), 3.0f);
  // The probe paints mode / 8 in blue, so position 3 gives 0.375. The match is nearly exact: an
  // 8-bit target would return 96 / 255 = 0.3765 and fail.
  EXPECT_FLOAT_EQ(texel(pass.output(0), 0, 8, 8)[2], 3.0f / 8.0f);
  pass.execute(0, 5);
  EXPECT_FLOAT_EQ(texel(pass.output(0), 0, 8, 8)[2], 5.0f / 8.0f);

  pass.setsPassIndex = false;
  // Nothing is uploaded for position 6, which would show as 0.75, so the program still holds 5.
  pass.execute(0, 6);
  EXPECT_FLOAT_EQ(texel(pass.output(0), 0, 8, 8)[2], 5.0f / 8.0f) << "the last position set stays";
}

TEST_F(ProgramPassTest, ParameterBindingsReachTheProgram) {
  ParameterBank& bank = engine().parameters;
  // Slots 10 and 13 are the first and last of the vec4, so both the start and the length of the
  // binding are tested.
  bank.current[10] = 0.25f;
  bank.current[13] = 0.75f;
  ProgramPass pass(16, 16, {.program = bindingProgram, .colourCount = 1});
  pass.execute(0, 0);
  EXPECT_FLOAT_EQ(uniformFloat(bindingProgram, 999, 0), 0.25f);
  EXPECT_FLOAT_EQ(uniformFloat(bindingProgram, 999, 3), 0.75f);
  bank.current[10] = 0;
  bank.current[13] = 0;
}

TEST_F(ProgramPassTest, AProgramDeclaringNoStandardLocationReceivesNoUniformCall) {
  ProgramPass pass(16, 16, {.program = bareProgram, .scale = 2, .colourCount = 1});
  // Together with the scale of 2 this gives the pass values for 1001 and 1002, so the missing
  // calls are due to the program not declaring them.
  pass.setExtraUniform(1001, 1.0f);
  startGlCallLog();
  pass.execute(1.0f, 4);
  std::vector<std::string> calls = stopGlCallLog();
  EXPECT_THAT(calls, Not(Contains(StartsWith("glUniform"))));
  // Shows that the pass did draw; a pass that skipped its work would also log no uniform call.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDrawArrays"), 1);
}

TEST_F(ProgramPassTest, InputsAreBoundToUnitsInOrderAndReleasedAfterTheDraw) {
  GLuint red = solidTexture(1, 0, 0), green = solidTexture(0, 1, 0);
  ProgramPass pass(16, 16, {.program = probeProgram, .colourCount = 1});
  pass.inputs.push(red);
  pass.inputs.push(green);
  pass.execute(0, 0);

  EXPECT_EQ(activeTextureUnit(), GL_TEXTURE1) << "the last input's unit stays selected";
  for (int unit = 0; unit < 2; ++unit) {
    // The 2D binding is read for the active unit, so each unit has to be selected in turn. This
    // changes the selection, which is why the check of the active unit comes before the loop.
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    EXPECT_EQ(boundTexture2D(), 0u) << "unit " << unit;
  }
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));

  // Image bindings are indexed state, one per image unit, and so need the indexed getter.
  static auto getIntegeri = entryPoint<PFNGLGETINTEGERI_VPROC>("glGetIntegeri_v");
  GLint image0 = 0, image1 = 0;
  getIntegeri(GL_IMAGE_BINDING_NAME, 0, &image0);
  getIntegeri(GL_IMAGE_BINDING_NAME, 1, &image1);
  EXPECT_EQ(static_cast<GLuint>(image0), engine().imageUnit0Texture);
  EXPECT_EQ(static_cast<GLuint>(image1), engine().imageUnit1Texture);
  gl.glActiveTexture(GL_TEXTURE0);
  // Red comes from unit 0 and green from unit 1, so inputs in the wrong order would give 0, 0.
  // Blue is 0 because the mode sentinel -1 is clamped.
  expectColour(texel(pass.output(0), 0, 8, 8), 1, 1, 0);
  glDeleteTextures(1, &red);
  glDeleteTextures(1, &green);
}

TEST_F(ProgramPassTest, ADrawOncePassMakesNoGlCallAfterItsFirstDraw) {
  GLuint red = solidTexture(1, 0, 0), green = solidTexture(0, 1, 0);
  ProgramPass pass(16, 16, {.program = bareProgram, .colourCount = 1, .drawOnce = true});
  pass.inputs.push(red);
  pass.execute(0, 0);
  EXPECT_TRUE(pass.drawn);
  expectColour(texel(pass.output(0), 0, 4, 4), 1, 0, 1);

  // A second draw would now turn the picture from (1, 0, 1) to (0, 1, 1), so the unchanged texel
  // proves the point apart from the empty log.
  pass.inputs[0] = green;
  startGlCallLog();
  pass.execute(1, 0);
  EXPECT_THAT(stopGlCallLog(), IsEmpty());
  expectColour(texel(pass.output(0), 0, 4, 4), 1, 0, 1);
  glDeleteTextures(1, &red);
  glDeleteTextures(1, &green);
}

TEST_F(ProgramPassTest, APassWithoutOutputsDrawsIntoTheBoundFramebufferWithItsViewport) {
  GLuint canvas = solidTexture(0, 0, 0), green = solidTexture(0, 1, 0);
  GLuint framebuffer = bindFramebufferWith(GL_TEXTURE_2D, canvas);
  // Covers only the lower left 4 x 4 of the 8 x 8 canvas. Texel (1, 1) must be painted and (6, 6)
  // stay black, which shows that the pass kept this viewport and did not set one from its 1280 x
  // 720.
  glViewport(0, 0, 4, 4);
  ProgramPass pass(1280, 720, {});
  pass.setProgram(bareProgram);
  EXPECT_EQ(pass.programIndex(), bareProgram);
  pass.inputs.push(green);
  pass.execute(0, 0);
  EXPECT_EQ(boundFramebuffer(), framebuffer);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 4, 4}));
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  expectColour(texel(canvas, 0, 1, 1), 0, 1, 1);
  expectColour(texel(canvas, 0, 6, 6), 0, 0, 0);
  deleteFramebuffer(framebuffer);
  glDeleteTextures(1, &canvas);
  glDeleteTextures(1, &green);
}

TEST_F(ProgramPassTest, ADescriptionLeftZeroGivesProgramZeroAFullSizeTargetAndNoExtraUniform) {
  ProgramPass pass(16, 8, {.colourCount = 1});
  EXPECT_EQ(pass.programIndex(), 0);
  EXPECT_EQ(pass.extraUniformLocation, -1);
  EXPECT_EQ(pass.scale, 1.0f);
  EXPECT_FALSE(pass.mipmapped);
  EXPECT_FALSE(pass.drawOnce);
  // Stops the test here on null, since the lines below read through target.
  ASSERT_NE(pass.target, nullptr);
  EXPECT_EQ(pass.target->width, 16);
  EXPECT_EQ(pass.target->height, 8);
  EXPECT_FALSE(pass.target->hasDepth);
  // Scale divides both sides: 16 / 2 = 8 and 8 / 2 = 4. Neither pass in this test is executed.
  ProgramPass withProgram(16, 8, {.program = 5, .scale = 2, .colourCount = 1});
  EXPECT_EQ(withProgram.programIndex(), 5);
  EXPECT_EQ(withProgram.target->width, 8);
  EXPECT_EQ(withProgram.target->height, 4);
}

}  // namespace
