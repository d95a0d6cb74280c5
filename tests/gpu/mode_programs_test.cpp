// mode_programs_test.cpp — the per-mode copies of a program: each draws with its mode fixed and
// with the values set on the program, and programs without modes, other modes and rebuilt
// programs draw as they are.
#include "gpu/mode_programs.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "gpu/program_table.h"
#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"

namespace {

// Red from the uniforms, green from the int, blue the mode a tenth: what the copy drew with.
const char* const modeFragment = R"(#version 430
layout(location = 1023) uniform float passIndex = 0.0;
#ifdef PASS_MODE
const float passMode = PASS_MODE;
#else
#define passMode passIndex
#endif
layout(location = 3) uniform vec3 tint = vec3(0.0);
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

const char* const* const fullScreenVS = &stageTexts[1];
const char* const texts[] = {modeFragment, plainFragment};
const ShaderStage stages[] = {{GL_VERTEX_SHADER, fullScreenVS},
                              {GL_FRAGMENT_SHADER, &texts[0]},
                              {GL_VERTEX_SHADER, fullScreenVS},
                              {GL_FRAGMENT_SHADER, &texts[1]}};
const int counts[] = {2, 2};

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
    programTable.stageTotal = 4;
    programTable.stageCounts = counts;
    programTable.programTotal = 2;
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

}  // namespace
