// mode_programs_test.cpp — the per-mode copies of a program: each draws with its mode fixed and
// with the values set on the program, and programs without modes, other modes and rebuilt
// programs draw as they are; and the copies with a program's own switches fixed by defines.
#include "gpu/mode_programs.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "gpu/program_table.h"
#include "shaders/stage_texts.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/gpu/pass_mode_header.h"
#include "tests/support/gl_test_context.h"

namespace {

// The pass index and the mode as a copy fixes it.
const std::string modeHeader = passModeGlslHeader;

// Red from the uniforms, green from the int, blue the mode a tenth: what the copy drew with.
const std::string modeFragment = modeHeader + R"(layout(location = 3) uniform vec3 tint = vec3(0.0);
layout(location = 10) uniform float weights[2] = float[2](0.0, 0.0);
layout(location = 12) uniform int level = 0;
out vec4 colour;
void main() { colour = vec4(tint.r * (weights[0] + weights[1]), float(level) / 255.0, passMode / 10.0, 1.0); }
)";

const char* const plainFragment = R"(#version 430
layout(location = 1023) uniform float passIndex = 0.0;
out vec4 colour;
void main() { colour = vec4(0.0, 0.0, passIndex / 10.0, 1.0); }
)";

// The per-scene switches as their uses tell them apart: red the sky source, green the overlay
// or else half for the nebula sky choice, blue the debug view a tenth.
const std::string switchFragment = modeHeader + R"(#ifdef SKY_SOURCE
const float skySource = SKY_SOURCE;
#else
layout(location = 34) uniform float skySource = 0.0;
#endif
#ifdef OVERLAY_SWITCH
const float overlaySwitch = OVERLAY_SWITCH;
#else
layout(location = 32) uniform float overlaySwitch = 0.0;
#endif
#ifdef DEBUG_VIEW_OFF
const float debugView = 0.0;
#else
layout(location = 24) uniform float debugView = 0.0;
#endif
#ifdef SKY_CHOICE
const float skyChoice = SKY_CHOICE;
#else
layout(location = 570) uniform float skyChoice = 0.0;
#endif
out vec4 colour;
void main() {
  colour = vec4(skySource > 0.5 ? 1.0 : skySource > 0.0 ? 0.5 : 0.0,
                overlaySwitch > 0.5 ? 1.0 : skyChoice < 0.5 ? 0.0 : 0.5, debugView / 10.0, 1.0);
}
)";

// A program of no pass modes with switches of its own: red the uniform's value, green a half
// where EFFECT_OFF leaves the effect out, blue a half where DIMMED is defined.
const char* const variantFragment = R"(#version 430
layout(location = 3) uniform float strength = 0.0;
out vec4 colour;
void main() {
  colour = vec4(strength, 1.0, 1.0, 1.0);
#ifdef EFFECT_OFF
  colour.g = 0.5;
#endif
#ifdef DIMMED
  colour.b = 0.5;
#endif
}
)";

const char* const* const fullScreenVS = &stageTexts[1];
const char* const texts[] = {modeFragment.c_str(), plainFragment, switchFragment.c_str(), variantFragment};
const ShaderStage stages[] = {{GL_VERTEX_SHADER, fullScreenVS}, {GL_FRAGMENT_SHADER, &texts[0]},
                              {GL_VERTEX_SHADER, fullScreenVS}, {GL_FRAGMENT_SHADER, &texts[1]},
                              {GL_VERTEX_SHADER, fullScreenVS}, {GL_FRAGMENT_SHADER, &texts[2]},
                              {GL_VERTEX_SHADER, fullScreenVS}, {GL_FRAGMENT_SHADER, &texts[3]}};
const int counts[] = {2, 2, 2, 2};

GLint currentProgram() {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  return current;
}

TestPixel drawn() {
  glViewport(0, 0, 64, 64);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
  return readPixel(32, 32);
}

class ModeProgramsTest : public testing::Test {
 protected:
  void SetUp() override {
    createTestGlContext();
    saved = programTable;
    programTable.stageTable = stages;
    programTable.stageTotal = 8;
    programTable.stageCounts = counts;
    programTable.programTotal = 4;
    buildPrograms(nullptr);
  }
  void TearDown() override {
    gl.glUseProgram(0);
    programTable = saved;
  }
  ProgramTable saved = {};
};

TEST_F(ModeProgramsTest, EachModeDrawsItsOwnCopyWithTheValuesSetOnTheProgram) {
  useProgram(0);
  const float weights[2] = {0.25f, 0.25f};
  gl.glUniform3f(3, 1.0f, 0.0f, 0.0f);
  gl.glUniform1fv(10, 2, weights);
  gl.glUniform1i(12, 200);
  gl.glUniform1f(1023, 3.0f);  // the copies do not read it
  struct Case {
    int32_t mode;
    uint8_t blue;
  } cases[] = {{1, 26}, {2, 51}, {5, 128}, {8, 204}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    useModeProgram(0, c.mode);
    EXPECT_NE(currentProgram(), static_cast<GLint>(programHandle(0)));
    EXPECT_EQ(drawn(), (TestPixel{128, 200, c.blue, 255}));
  }
  // A value set afterwards reaches the copy at its next use.
  useProgram(0);
  gl.glUniform1i(12, 100);
  useModeProgram(0, 5);
  EXPECT_EQ(drawn(), (TestPixel{128, 100, 128, 255}));
}

TEST_F(ModeProgramsTest, AProgramWithoutModesAnotherModeAndARebuiltProgramDrawAsTheyAre) {
  useProgram(1);
  gl.glUniform1f(1023, 5.0f);
  useModeProgram(1, 5);
  EXPECT_EQ(currentProgram(), static_cast<GLint>(programHandle(1)));
  EXPECT_EQ(drawn(), (TestPixel{0, 0, 128, 255}));

  useProgram(0);
  gl.glUniform1f(1023, 3.0f);
  useModeProgram(0, 3);
  EXPECT_EQ(currentProgram(), static_cast<GLint>(programHandle(0)));
  EXPECT_EQ(drawn().b, 76);

  // Copies from the table's texts would not draw what edited texts draw.
  const char* edited[] = {*fullScreenVS, plainFragment};
  char error[512] = {};
  ASSERT_TRUE(rebuildProgram(0, edited, error, sizeof error)) << error;
  useProgram(0);
  gl.glUniform1f(1023, 5.0f);
  useModeProgram(0, 8);
  EXPECT_EQ(currentProgram(), static_cast<GLint>(programHandle(0)));
  EXPECT_EQ(drawn(), (TestPixel{0, 0, 128, 255}));
}

TEST_F(ModeProgramsTest, TheSceneSwitchesAreFixedInACopyPerValueClassAndADebugViewStaysAUniform) {
  struct Case {
    float sky, overlay, debug, choice;
    TestPixel pixel;
    bool debugFixed;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, {0, 0, 0, 255}, true},
      {0.3f, 1.0f, 0.0f, 0.2f, {128, 255, 0, 255}, true},
      {0.8f, 0.2f, 3.0f, 1.0f, {255, 128, 76, 255}, false},
      {0.7f, 0.0f, 6.0f, 0.6f, {255, 128, 153, 255}, false},  // same classes: the copy of the last case
  };
  GLint previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    useProgram(2);
    gl.glUniform1f(skySourceLocation, c.sky);
    gl.glUniform1f(overlaySwitchLocation, c.overlay);
    gl.glUniform1f(marchDebugViewLocation, c.debug);
    gl.glUniform1f(skyChoiceLocation, c.choice);
    useModeProgram(2, 8);
    GLint copy = currentProgram();
    EXPECT_NE(copy, static_cast<GLint>(programHandle(2)));
    EXPECT_EQ(gl.glGetUniformLocation(copy, "skySource"), -1);
    EXPECT_EQ(gl.glGetUniformLocation(copy, "overlaySwitch"), -1);
    EXPECT_EQ(gl.glGetUniformLocation(copy, "skyChoice"), -1);
    EXPECT_EQ(gl.glGetUniformLocation(copy, "debugView") == -1, c.debugFixed);
    EXPECT_EQ(drawn(), c.pixel);
    if (c.debug == 6.0f) {
      EXPECT_EQ(copy, previous);
    } else {
      EXPECT_NE(copy, previous);
    }
    previous = copy;
  }
}

TEST_F(ModeProgramsTest, EachTextOfDefinesDrawsItsOwnVariantWithTheValuesSetOnTheProgram) {
  struct Case {
    const char* defines;
    float strength;
    TestPixel pixel;
  } cases[] = {
      {"#define EFFECT_OFF\n", 0.2f, {51, 128, 255, 255}},
      {"#define EFFECT_OFF\n#define DIMMED\n", 0.4f, {102, 128, 128, 255}},
      {"#define EFFECT_OFF\n", 0.6f, {153, 128, 255, 255}},  // the first copy again
  };
  GLint copies[3] = {};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(cases[k].defines);
    useProgram(3);
    gl.glUniform1f(3, cases[k].strength);
    useProgramVariant(3, cases[k].defines);
    copies[k] = currentProgram();
    EXPECT_NE(copies[k], static_cast<GLint>(programHandle(3)));
    EXPECT_EQ(drawn(), cases[k].pixel);
  }
  EXPECT_NE(copies[0], copies[1]);
  EXPECT_EQ(copies[0], copies[2]);
}

TEST_F(ModeProgramsTest, EmptyDefinesAndARebuiltProgramLeaveTheProgramItselfToDrawForAVariant) {
  useProgram(3);
  gl.glUniform1f(3, 1.0f);
  useProgramVariant(3, "");
  EXPECT_EQ(currentProgram(), static_cast<GLint>(programHandle(3)));
  EXPECT_EQ(drawn(), (TestPixel{255, 255, 255, 255}));

  // Copies from the table's texts would not draw what edited texts draw.
  const char* edited[] = {*fullScreenVS, plainFragment};
  char error[512] = {};
  ASSERT_TRUE(rebuildProgram(3, edited, error, sizeof error)) << error;
  useProgram(3);
  useProgramVariant(3, "#define EFFECT_OFF\n");
  EXPECT_EQ(currentProgram(), static_cast<GLint>(programHandle(3)));
  EXPECT_EQ(drawn(), (TestPixel{0, 0, 0, 255}));
}

}  // namespace
