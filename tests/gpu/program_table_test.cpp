// program_table_test.cpp — building the program table: index order, stage cursor, the program left current,
// reflection of active uniforms and the stop on a broken stage.
#include "gpu/program_table.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "data/binding_table.h"
#include "engine/engine.h"
#include "gpu/uniform_binding.h"
#include "platform/platform.h"
#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"

namespace {

// Location 5 is declared but never read; the block member is active but has no location.
const char* const reflectedCompute = R"(#version 430
layout(local_size_x = 1) in;
layout(location = 0) uniform float used;
layout(location = 5) uniform float unused;
layout(std140, binding = 0) uniform Block { float inBlock; };
layout(std430, binding = 0) buffer Result { float value; };
void main() { value = used + inBlock; }
)";

// Reflection should find locations 3 and 10 here. The array counts once, at its base location,
// though four elements are declared, and 20 is dropped because nothing reads it.
const char* const reflectedFragment = R"(#version 430
in vec2 uv;
layout(location = 3) uniform vec3 tint;
layout(location = 10) uniform float weights[4];
layout(location = 20) uniform float neverRead;
out vec4 colour;
void main() { colour = vec4(tint * (weights[0] + weights[3]), uv.x); }
)";

// The syntax error makes the stage fail when it is compiled, before any linking.
const char* const brokenFragment = R"(#version 430
out vec4 colour;
void main() { colour = vec4(1.0) this is not a statement; }
)";

// Compiles on its own; linking finds no body for the helper.
const char* const unlinkableFragment = R"(#version 430
out vec4 colour;
float helper();
void main() { colour = vec4(helper()); }
)";

// Text 1 of the player is its shared full-screen vertex shader.
const char* const* const fullScreenVS = &stageTexts[1];
// A stage refers to its text through a pointer to one of these elements, so the order matters:
// entry 2 is the text that does not compile, and entry 3 the one that does not link.
const char* const texts[] = {reflectedCompute, reflectedFragment, brokenFragment, unlinkableFragment};

const ShaderStage reflectedStages[] = {
    {GL_COMPUTE_SHADER, &texts[0]}, {GL_VERTEX_SHADER, fullScreenVS}, {GL_FRAGMENT_SHADER, &texts[1]}};
// The counts divide the flat stage list among the programs: program 0 takes stage 0, and program 1
// takes stages 1 and 2.
const int reflectedCounts[] = {1, 2};

// The driver's own program names, handed out last first so that they run against index order.
std::vector<GLuint> namesInHand;
// Stands in for gl.glCreateProgram. `namesInHand` must hold a name for each program still to be
// built, since taking one from an empty vector is undefined.
GLuint createProgramLastFirst() {
  GLuint name = namesInHand.back();
  namesInHand.pop_back();
  return name;
}

std::vector<GLint> currentAtEachFrame;
// Passed to buildPrograms as its loading-frame callback. It appends one entry per call, so the
// test can match entry i with program i; the list is cleared before a build.
void recordCurrentProgram() {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  currentAtEachFrame.push_back(current);
}

GLint currentProgram() {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  return current;
}

// The types come back sorted because GL promises no order for attached shaders. The answer relies
// on the shaders still being attached to the linked program.
std::vector<GLenum> attachedStageTypes(GLuint program) {
  auto getAttachedShaders =
      reinterpret_cast<PFNGLGETATTACHEDSHADERSPROC>(platformGetProcAddress("glGetAttachedShaders"));
  GLuint shaders[8] = {};
  GLsizei count = 0;
  getAttachedShaders(program, 8, &count, shaders);
  std::vector<GLenum> types;
  for (GLsizei s = 0; s < count; ++s) {
    GLint type = 0;
    gl.glGetShaderiv(shaders[s], GL_SHADER_TYPE, &type);
    types.push_back(static_cast<GLenum>(type));
  }
  std::sort(types.begin(), types.end());
  return types;
}

// The program table and the GL function table are globals that tests overwrite. Setup keeps the
// originals and teardown puts them back, also when an ASSERT ends a test early.
class ProgramTableTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    createTestGlContext();
    savedTable = programTable;
    realCreateProgram = gl.glCreateProgram;
  }
  void TearDown() override {
    programTable = savedTable;
    gl.glCreateProgram = realCreateProgram;
  }

  // Only the pointers are stored, so the stage and count arrays have to outlive the builds that
  // read them.
  void useStages(const ShaderStage* stages, int stageTotal, const int* counts, int programTotal) {
    programTable.stageTable = stages;
    programTable.stageTotal = stageTotal;
    programTable.stageCounts = counts;
    programTable.programTotal = programTotal;
  }

  ProgramTable savedTable = {};
  PFNGLCREATEPROGRAMPROC realCreateProgram = nullptr;
};

TEST(BuiltInStageTable, StagesUseTheirTextsAsOftenAsTheProgramsShareThem) {
  int uses[stageTextCount] = {};
  int stage = 0;
  for (int i = 0; i < programCount; ++i) {
    for (int s = 0; s < builtInStageCounts[i]; ++s, ++stage) {
      SCOPED_TRACE(testing::Message() << "program " << i << ", stage " << stage);
      // The source points at an element of `stageTexts`, so the difference is the text's index.
      // The two assertions after it keep a stray pointer from indexing `uses` out of range.
      ptrdiff_t text = builtInStageTable[stage].source - stageTexts;
      ASSERT_GE(text, 0);
      ASSERT_LT(text, stageTextCount);
      EXPECT_EQ(builtInStageTable[stage].type, stageShaderType(stageTextKinds[text]));
      ++uses[text];
    }
  }
  // The programs' counts must use up the stage table exactly, with no stage left over and none
  // missing.
  EXPECT_EQ(stage, stageCount);
  for (int text = 0; text < stageTextCount; ++text) {
    int expected = text == 1 ? 28 : text == 12 ? 2 : 1;  // FullScreenVS; programs 9 and 12
    EXPECT_EQ(uses[text], expected) << "text " << text;
  }
}

TEST_F(ProgramTableTest, BuiltInTableBuildsInIndexOrderWhateverNamesTheDriverGives) {
  std::vector<GLuint> driverOrder;
  // All names are created with the real function before it is replaced. They are handed out from
  // the back, so program 0 gets the last name created and program 39 the first.
  for (int i = 0; i < programCount; ++i) driverOrder.push_back(gl.glCreateProgram());
  namesInHand = driverOrder;
  gl.glCreateProgram = createProgramLastFirst;
  currentAtEachFrame.clear();

  int cursor = buildPrograms(recordCurrentProgram);

  EXPECT_EQ(cursor, stageCount);
  ASSERT_EQ(currentAtEachFrame.size(), static_cast<size_t>(programCount));
  int first = 0;
  for (int i = 0; i < programCount; ++i) {
    SCOPED_TRACE(testing::Message() << "program " << i);
    EXPECT_EQ(programHandle(i), driverOrder[programCount - 1 - i]);
    // The loading frame after a program sees that program current.
    EXPECT_EQ(static_cast<GLuint>(currentAtEachFrame[i]), programHandle(i));
    std::vector<GLenum> expected;
    // `first` is the sum of the counts of the programs before i, so this range holds exactly the
    // stages of program i.
    for (int s = first; s < first + builtInStageCounts[i]; ++s) expected.push_back(builtInStageTable[s].type);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(attachedStageTypes(programHandle(i)), expected);
    first += builtInStageCounts[i];
  }
  EXPECT_EQ(first, stageCount);
  // The build leaves the last program of the table in use.
  EXPECT_EQ(static_cast<GLuint>(currentProgram()), programHandle(programCount - 1));
  EXPECT_EQ(engine().uniformLocations.count, static_cast<uint32_t>(programCount));
}

// A type missing from this list counts as an ordinary uniform and the test below skips it, so a
// stage that uses another kind of sampler or image needs its type added here.
bool isSamplerOrImage(GLenum type) {
  switch (type) {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_IMAGE_2D:
    case GL_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_IMAGE_2D_ARRAY:
      return true;
    default:
      return false;
  }
}

// A sampler or image without an explicit location gets one from the linker, which may be a
// location the engine sets by value: the time at 0 that a program pass uploads with glUniform1f,
// or a row of the binding table. Such a call fails on the sampler and the program would count
// as declaring that location.
TEST_F(ProgramTableTest, NoBuiltInSamplerOrImageSitsAtALocationTheEngineSets) {
  buildPrograms(nullptr);
  auto getActiveUniform =
      reinterpret_cast<PFNGLGETACTIVEUNIFORMPROC>(platformGetProcAddress("glGetActiveUniform"));
  const int setByValue[] = {0, 1000, 1002, 1013, 1023};
  for (int i = 0; i < programCount; ++i) {
    GLuint program = programHandle(i);
    GLint count = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; ++u) {
      char name[256] = {};
      GLint size = 0;
      GLenum type = 0;
      getActiveUniform(program, static_cast<GLuint>(u), sizeof name, nullptr, &size, &type, name);
      if (!isSamplerOrImage(type)) continue;
      // An active uniform's index is not its location, so the location is looked up by name. Array
      // names are reported with a trailing [0], which the lookup accepts.
      GLint location = gl.glGetUniformLocation(program, name);
      SCOPED_TRACE(testing::Message() << "program " << i << ", " << name << " at location " << location);
      for (int standard : setByValue) EXPECT_NE(location, standard);
      // The rows of program i are the bindingCounts[i] consecutive rows that begin at
      // bindingOffsets[i].
      for (int r = 0; r < bindingCounts[i]; ++r)
        EXPECT_NE(location, bindingRows[bindingOffsets[i] + r].location);
    }
  }
}

TEST_F(ProgramTableTest, ReflectionRecordsOnlyActiveLocatedUniforms) {
  useStages(reflectedStages, 3, reflectedCounts, 2);
  // The return value is the stage cursor after the last program: 1 + 2 = 3 stages used.
  EXPECT_EQ(buildPrograms(nullptr), 3);

  const DynArray<int>& compute = *engine().uniformLocations[0];
  // Of the three uniforms declared, the unread one is not active and the block member has no
  // location, which leaves location 0 alone.
  ASSERT_EQ(compute.count, 1u);
  EXPECT_EQ(compute[0], 0);
  EXPECT_TRUE(programHasUniform(0, 0));
  EXPECT_FALSE(programHasUniform(0, 5));

  std::vector<int> raster(engine().uniformLocations[1]->begin(), engine().uniformLocations[1]->end());
  // The driver may list active uniforms in any order, so the copy is sorted before it is compared.
  std::sort(raster.begin(), raster.end());
  EXPECT_EQ(raster, (std::vector<int>{3, 10}));
  EXPECT_FALSE(programHasUniform(1, 20));
  // Location 0 exists in program 0 only; finding it here would mean that the lists of the two
  // programs were mixed.
  EXPECT_FALSE(programHasUniform(1, 0));
}

TEST_F(ProgramTableTest, RebuildingKeepsListIForProgramI) {
  useStages(reflectedStages, 3, reflectedCounts, 2);
  buildPrograms(nullptr);
  uint32_t lists = engine().uniformLocations.count;
  buildPrograms(nullptr);
  // The second build must refill the existing lists. Appending would raise the number of lists, or
  // turn the single location of program 0 into two.
  EXPECT_EQ(engine().uniformLocations.count, lists);
  EXPECT_EQ(engine().uniformLocations[0]->count, 1u);
  EXPECT_TRUE(programHasUniform(1, 3));
}

// Reads location 7 instead of 3 and 10: a rebuild must reflect its uniforms anew.
const char* const editedFragment = R"(#version 430
in vec2 uv;
layout(location = 7) uniform float level;
out vec4 colour;
void main() { colour = vec4(level, uv, 1.0); }
)";

TEST_F(ProgramTableTest, ARebuildFromNewTextsReplacesTheProgramAndAFailedOneKeepsItWithTheFirstLogLine) {
  useStages(reflectedStages, 3, reflectedCounts, 2);
  buildPrograms(nullptr);
  EXPECT_EQ(programFirstStage(1), 1);
  GLuint before = programHandle(1);
  char error[1024] = {};

  struct Case {
    const char* fragment;
    const char* message;  // start of the error; null when the rebuild succeeds
  } cases[] = {
      {brokenFragment, "program 1: the fragment stage does not compile: "},
      {unlinkableFragment, "program 1 does not link: "},
  };
  for (const Case& c : cases) {
    // One text for each stage of program 1, in the order of its stages: vertex, then fragment.
    const char* stageTexts[] = {*fullScreenVS, c.fragment};
    EXPECT_FALSE(rebuildProgram(1, stageTexts, error, sizeof error)) << c.fragment;
    // With a start position of 0, rfind can match only at the beginning, so this asks whether the
    // error starts with the message.
    EXPECT_EQ(std::string(error).rfind(c.message, 0), 0u) << error;
    EXPECT_EQ(std::string(error).find('\n'), std::string::npos) << error;
    EXPECT_GT(std::strlen(error), std::strlen(c.message)) << "the driver's line is missing";
    // After a failed rebuild the old program object and its recorded locations must both still be
    // in place.
    EXPECT_EQ(programHandle(1), before);
    EXPECT_TRUE(programHasUniform(1, 3));
  }

  const char* edited[] = {*fullScreenVS, editedFragment};
  ASSERT_TRUE(rebuildProgram(1, edited, error, sizeof error)) << error;
  EXPECT_NE(programHandle(1), 0u);
  EXPECT_NE(programHandle(1), before);
  // The new locations replace the old ones: 7 appears, and 3, which only the earlier text had, is
  // gone.
  EXPECT_TRUE(programHasUniform(1, 7));
  EXPECT_FALSE(programHasUniform(1, 3));
}

// The vectors own the stage and count tables for as long as a build reads them. The message is a
// regular expression, hence the escaped parentheses.
struct FailedBuild {
  const char* name;
  std::vector<ShaderStage> stages;
  std::vector<int> counts;
  const char* message;  // what standard error must show
};

// In the last case program 1 begins at stage 1 and claims 3 stages, which would end at 4 in a
// table of 3.
const FailedBuild failedBuilds[] = {
    {"fragment stage that does not compile",
     {{GL_COMPUTE_SHADER, &texts[0]}, {GL_VERTEX_SHADER, fullScreenVS}, {GL_FRAGMENT_SHADER, &texts[2]}},
     {1, 2},
     "show: program 1: the fragment stage \\(table entry 2\\) does not compile:\n.*error"},
    {"program that does not link",
     {{GL_VERTEX_SHADER, fullScreenVS}, {GL_FRAGMENT_SHADER, &texts[3]}},
     {2},
     "show: program 0 \\(vertex, fragment stages\\) does not link:\n.*helper"},
    {"counts that run past the stages",
     {{GL_COMPUTE_SHADER, &texts[0]}, {GL_VERTEX_SHADER, fullScreenVS}, {GL_FRAGMENT_SHADER, &texts[1]}},
     {1, 3},
     "show: program 1: its 3 stages from stage 1 run past the 3 stages of the table"},
};

TEST_F(ProgramTableTest, FailedBuildStopsWithTheProgramTheStageAndTheLog) {
  for (const FailedBuild& build : failedBuilds) {
    SCOPED_TRACE(build.name);
    useStages(build.stages.data(), static_cast<int>(build.stages.size()), build.counts.data(),
              static_cast<int>(build.counts.size()));
    // The build exits in a child process, so the loop goes on to the next case.
    EXPECT_EXIT(buildPrograms(nullptr), testing::ExitedWithCode(1), build.message);
  }
}

// Every log read, shader and program alike, with the size of the buffer it was read into.
std::vector<GLsizei> logBufferSizes;
PFNGLGETSHADERINFOLOGPROC realShaderLog = nullptr;
PFNGLGETPROGRAMINFOLOGPROC realProgramLog = nullptr;
// Notes the buffer size and passes the call on unchanged, so the build sees the driver's real log.
// `realShaderLog` must be set before this function is installed.
void recordShaderLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log) {
  logBufferSizes.push_back(size);
  realShaderLog(shader, size, length, log);
}
void recordProgramLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log) {
  logBufferSizes.push_back(size);
  realProgramLog(program, size, length, log);
}

// A driver log that fills the whole buffer: what reaches standard error is cut to fit it.
void overlongShaderLog(GLuint, GLsizei size, GLsizei* length, GLchar* log) {
  // For a size of 5 this writes x, x, x, Z and then the terminator, and reports a length of 4. The
  // Z marks the last place a character can take.
  for (GLsizei c = 0; c + 1 < size; ++c) log[c] = c + 2 == size ? 'Z' : 'x';
  log[size - 1] = 0;
  if (length) *length = size - 1;
}

TEST_F(ProgramTableTest, EveryLogIsReadIntoA1MiBBufferWhetherOrNotTheStepSucceeded) {
  useStages(reflectedStages, 3, reflectedCounts, 2);
  realShaderLog = gl.glGetShaderInfoLog;
  realProgramLog = gl.glGetProgramInfoLog;
  gl.glGetShaderInfoLog = recordShaderLog;
  gl.glGetProgramInfoLog = recordProgramLog;
  logBufferSizes.clear();
  buildPrograms(nullptr);
  // Teardown restores only the table and glCreateProgram, so the log functions are put back here,
  // before the check.
  gl.glGetShaderInfoLog = realShaderLog;
  gl.glGetProgramInfoLog = realProgramLog;
  // Three stages and two programs, each read once.
  EXPECT_EQ(logBufferSizes, std::vector<GLsizei>(5, 1048576));
}

TEST_F(ProgramTableTest, ALogLongerThanTheBufferIsCutToFitIt) {
  const ShaderStage broken[] = {{GL_FRAGMENT_SHADER, &texts[2]}};
  const int counts[] = {1};
  useStages(broken, 1, counts, 1);
  realShaderLog = gl.glGetShaderInfoLog;
  // Installed before the exiting statement because the child repeats the test up to that point and
  // so gets the same replacement.
  gl.glGetShaderInfoLog = overlongShaderLog;
  // The whole buffer reaches standard error, up to the Z before its terminator; the buffer
  // size itself is checked above.
  EXPECT_EXIT(buildPrograms(nullptr), testing::ExitedWithCode(1), "does not compile:\nx+Z\n$");
  gl.glGetShaderInfoLog = realShaderLog;
}

TEST_F(ProgramTableTest, IndexOutsideTheTableStops) {
  // programCount is the first index past the end, and -1 below is the last one before the start.
  // Nothing is built here, since the index check has to stop the process by itself.
  EXPECT_EXIT(useProgram(programCount), testing::ExitedWithCode(1),
              "useProgram: program index 40 is outside the program table \\(0-39\\)");
  EXPECT_EXIT(programHandle(-1), testing::ExitedWithCode(1), "programHandle: program index -1");
}

}  // namespace
