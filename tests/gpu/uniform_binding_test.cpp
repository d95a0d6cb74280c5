// uniform_binding_test.cpp — bank values reaching uniforms through the binding table, and the optional
// uniforms that only go where a program uses them.
#include "gpu/uniform_binding.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "gpu/program_table.h"
#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"

namespace {

// Stand-ins for programs 0 and 1 that read every location those programs' rows bind.
const char* const program0Compute = R"(#version 430
layout(local_size_x = 1) in;
layout(location = 500) uniform float a;
layout(location = 502) uniform float b;
layout(location = 504) uniform float c;
layout(location = 505) uniform float d;
layout(std430, binding = 0) buffer Result { float value; };
void main() { value = a + b + c + d; }
)";

// Vertex ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3): one triangle that covers the whole
// viewport when scale is 1 and offset is 0. Both uniforms feed gl_Position, since a linker may
// drop a uniform that affects no output, and its location with it.
const char* const program1Vertex = R"(#version 430
layout(location = 700) uniform vec3 offset;
layout(location = 701) uniform vec3 scale;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p * scale.xy + offset.xy, 0.0, 1.0);
}
)";

// Summing all five uniforms into the output keeps them active after linking. Locations 700 and 701
// belong to the vertex stage, but the linked program has one set of locations for both stages.
const char* const program1Fragment = R"(#version 430
layout(location = 999) uniform vec4 tuning;
layout(location = 500) uniform float a;
layout(location = 502) uniform float b;
layout(location = 504) uniform float c;
layout(location = 505) uniform float d;
out vec4 colour;
void main() { colour = tuning + vec4(a, b, c, d); }
)";

// A stand-in for program 2 that uses only one of the locations its rows bind (999, not 300 or
// 301), as programs that do not read every bound parameter do.
const char* const program2Compute = R"(#version 430
layout(local_size_x = 1) in;
layout(location = 999) uniform vec4 tuning;
layout(std430, binding = 0) buffer Result { float value; };
void main() { value = tuning.x; }
)";

const char* const texts[] = {program0Compute, program1Vertex, program1Fragment, program2Compute};
// Each entry points at an element of texts, so the order here has to follow that array.
const ShaderStage stages[] = {{GL_COMPUTE_SHADER, &texts[0]},
                              {GL_VERTEX_SHADER, &texts[1]},
                              {GL_FRAGMENT_SHADER, &texts[2]},
                              {GL_COMPUTE_SHADER, &texts[3]}};
// Stages per program, taken in order: program 0 has stage 0, program 1 has stages 1 and 2, program
// 2 has stage 3. The sum must match stageTotal, 4.
const int counts[] = {1, 2, 1};

// Slots 0-17: everything the rows of programs 0, 1 and 2 read.
constexpr uint32_t bankSlots = 18;

// Reads back from the program object, so the program need not be current. GL writes as many floats
// as the uniform's type has, at most four for the vec4 here; components, from 1 to 4, only sets
// how many are returned.
std::vector<float> uniformValues(int program, int location, int components) {
  auto getUniformfv = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(platformGetProcAddress("glGetUniformfv"));
  float values[4] = {};
  getUniformfv(programHandle(program), location, values);
  return {values, values + components};
}

GLint currentProgram() {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  return current;
}

class UniformBindingTest : public testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style runs the test binary afresh for each death test, so the child goes
    // through SetUp and makes its own GL context instead of inheriting a forked one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    createTestGlContext();
    savedTable = programTable;
    programTable.stageTable = stages;
    programTable.stageTotal = 4;
    programTable.stageCounts = counts;
    programTable.programTotal = 3;
    buildPrograms(nullptr);
    fillBank(bankSlots, 0.0f);
  }
  void TearDown() override { programTable = savedTable; }

  // current[s] = s + base; previous holds other values, which no upload may use.
  static void fillBank(uint32_t slots, float base) {
    ParameterBank& bank = engine().parameters;
    // Both arrays are emptied first, so their length becomes exactly slots, even when a test
    // refills a longer bank.
    bank.current.reset();
    bank.previous.reset();
    for (uint32_t s = 0; s < slots; ++s) {
      bank.current.push(static_cast<float>(s) + base);
      bank.previous.push(-100.0f - static_cast<float>(s));
    }
  }

  ProgramTable savedTable = {};
};

TEST_F(UniformBindingTest, RowsUploadTheBankAsFloatsAndVectors) {
  useProgram(1);
  bindParameters(1);
  // With base 0 a value equals its slot number, so the expected numbers name the slots: location
  // 700 takes slots 4-6, 701 takes 7-9 and 999 takes 10-13.
  EXPECT_EQ(uniformValues(1, 700, 3), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(uniformValues(1, 701, 3), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(uniformValues(1, 999, 4), (std::vector<float>{10, 11, 12, 13}));
  EXPECT_EQ(uniformValues(1, 505, 1), (std::vector<float>{3}));

  useProgram(0);
  bindParameters(0);
  EXPECT_EQ(uniformValues(0, 500, 1), (std::vector<float>{0}));
  EXPECT_EQ(uniformValues(0, 504, 1), (std::vector<float>{2}));
}

TEST_F(UniformBindingTest, RowsForLocationsTheProgramDoesNotUseAreSkippedWithoutAGlError) {
  // The test context fails the test on any GL error: an upload to 300 or 301 would raise one.
  useProgram(2);
  bindParameters(2);
  EXPECT_EQ(uniformValues(2, 999, 4), (std::vector<float>{10, 11, 12, 13}));
  EXPECT_FALSE(programHasUniform(2, 300));
}

TEST_F(UniformBindingTest, ChangedBankValueReachesTheUniformOnTheNextBind) {
  useProgram(1);
  bindParameters(1);
  ParameterBank& bank = engine().parameters;
  // Slot 5 is the second component of location 700, and slot 12 the third of location 999.
  bank.current[5] = 42.0f;
  bank.current[12] = -3.0f;
  // Nothing is uploaded until the next bind.
  EXPECT_EQ(uniformValues(1, 700, 3), (std::vector<float>{4, 5, 6}));
  bindParameters(1);
  EXPECT_EQ(uniformValues(1, 700, 3), (std::vector<float>{4, 42, 6}));
  EXPECT_EQ(uniformValues(1, 999, 4), (std::vector<float>{10, 11, -3, 13}));
}

TEST_F(UniformBindingTest, SetUniformIfPresentTouchesOnlyProgramsThatUseTheLocation) {
  useProgram(0);
  setUniformIfPresent(1, 1234, 1.0f);
  EXPECT_EQ(static_cast<GLuint>(currentProgram()), programHandle(0));
  setUniformIfPresent(0, 700, 1.0f);  // declared by program 1 only
  EXPECT_EQ(static_cast<GLuint>(currentProgram()), programHandle(0));

  // Program 1 does use 502, so the call makes it current and leaves it so; code that goes on with
  // program 0 must select it again.
  setUniformIfPresent(1, 502, 7.5f);
  EXPECT_EQ(static_cast<GLuint>(currentProgram()), programHandle(1));
  EXPECT_EQ(uniformValues(1, 502, 1), (std::vector<float>{7.5f}));
  // Nothing has been bound in this test, so program 0 still has the zero that linking gives a
  // uniform.
  EXPECT_EQ(uniformValues(0, 502, 1), (std::vector<float>{0.0f}));
}

TEST_F(UniformBindingTest, ProgramsWithoutAListHaveNoUniforms) {
  EXPECT_FALSE(programHasUniform(-1, 500));
  // The count is the first index past the end, as -1 is the last one before the start.
  EXPECT_FALSE(programHasUniform(static_cast<int>(engine().uniformLocations.count), 500));
  EXPECT_TRUE(programHasUniform(0, 500));
}

TEST_F(UniformBindingTest, BankShorterThanTheRowsStopsInsteadOfReadingPastIt) {
  // Slots 0-2 exist, but program 0 also needs slot 3 for location 505. The message gives first and
  // last slot, hence 3-3 for a single float.
  fillBank(3, 0.0f);
  useProgram(0);
  EXPECT_EXIT(bindParameters(0), testing::ExitedWithCode(1),
              "bindParameters: program 0 binds slots 3-3 at location 505, but the parameter bank holds 3 "
              "floats");
}

TEST_F(UniformBindingTest, IndexOutsideTheBindingTableStops) {
  EXPECT_EXIT(bindParameters(40), testing::ExitedWithCode(1), "bindParameters: program index 40");
}

}  // namespace
