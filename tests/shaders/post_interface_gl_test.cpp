// post_interface_gl_test.cpp — every uniform that the binding table, the passes or the scene
// node set on a post-processing program has, where the program uses it, the type of the call
// that sets it: a float set on a vec3 or an int set on a float is a GL error and no value.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "data/binding_table.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"

namespace {

struct HostCall {
  int location;
  GLenum type;  // what the setter's call writes
};

struct InterfaceCase {
  const char* name;
  int program;
  std::vector<HostCall> calls;  // beyond the program's binding rows
};

// What a program pass sets on any program it runs.
const std::vector<HostCall> programPassCalls = {{timeLocation, GL_FLOAT},
                                                {pixelSizeLocation, GL_FLOAT_VEC2},
                                                {levelLocation, GL_FLOAT},
                                                {scaleLocation, GL_FLOAT},
                                                {frameIndexLocation, GL_INT}};

std::vector<HostCall> withProgramPass(std::vector<HostCall> calls) {
  calls.insert(calls.end(), programPassCalls.begin(), programPassCalls.end());
  return calls;
}

const InterfaceCase interfaceCases[] = {
    {"LensGhosts", programLensGhosts, withProgramPass({})},
    {"EyeAdaptation",
     programEyeAdaptation,
     {{frameTimeLocation, GL_FLOAT}, {pixelSizeLocation, GL_FLOAT_VEC2}}},
    {"GaussianBlur", programGaussianBlur, withProgramPass({})},
    {"DepthOfFieldFirst", programDepthOfField1, withProgramPass({})},
    {"DepthOfFieldSecond", programDepthOfField2, withProgramPass({})},
    {"ChromaticAberration", programChromaticAberration, withProgramPass({{timeLocation, GL_FLOAT}})},
    {"BloomComposite", programBloomComposite, withProgramPass({{frameTimeLocation, GL_FLOAT}})},
    {"BloomChain",
     programBloomChain,
     {{blurLevelLocation, GL_INT}, {blurDirectionLocation, GL_INT}, {pixelSizeLocation, GL_FLOAT_VEC2}}},
    {"ToneMap", programToneMap,
     withProgramPass({{timeLocation, GL_FLOAT},
                      {gradingPairsLocation, GL_FLOAT_VEC2},
                      {gradingPairsLocation + 10, GL_FLOAT_VEC2},
                      {gradingPairsLocation + 20, GL_FLOAT_VEC2}})},
    {"MotionBlur", programMotionBlur,
     withProgramPass({{previousPositionLocation, GL_FLOAT_VEC3},
                      {previousForwardLocation, GL_FLOAT_VEC3},
                      {previousUpLocation, GL_FLOAT_VEC3}})},
    {"RadialBlur", programRadialBlur, withProgramPass({})},
    {"StreakGlareTwoInputs", programStreakGlare2, withProgramPass({})},
    {"TemporalAntiAliasing",
     programTemporalAA,
     {{pixelSizeLocation, GL_FLOAT_VEC2},
      {timeLocation, GL_INT},
      {previousPositionLocation, GL_FLOAT_VEC3},
      {previousForwardLocation, GL_FLOAT_VEC3},
      {previousUpLocation, GL_FLOAT_VEC3},
      {projectionLocation, GL_FLOAT_MAT4},
      {rasterFieldOfViewLocation, GL_FLOAT}}},
    {"StreakGlareOneInput", programStreakGlare1, withProgramPass({})},
};

void PrintTo(const InterfaceCase& c, std::ostream* os) { *os << c.name; }

class PostInterface : public testing::TestWithParam<InterfaceCase> {};

INSTANTIATE_TEST_SUITE_P(Programs, PostInterface, testing::ValuesIn(interfaceCases),
                         [](const testing::TestParamInfo<InterfaceCase>& info) { return info.param.name; });

GLenum floatType(int components) {
  const GLenum types[4] = {GL_FLOAT, GL_FLOAT_VEC2, GL_FLOAT_VEC3, GL_FLOAT_VEC4};
  return types[components - 1];
}

TEST_P(PostInterface, EveryLocationTheHostSetsHasTheTypeOfItsCall) {
  const InterfaceCase& k = GetParam();
  GLuint program = buildBuiltInProgram(k.program);
  ASSERT_NE(program, 0u);
  std::map<int, GLenum> activeTypes;  // by location; an array's elements all have its type
  GLint count = 0;
  gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint u = 0; u < count; ++u) {
    char name[256] = {};
    GLint size = 0;
    GLenum type = 0;
    gl.glGetActiveUniform(program, static_cast<GLuint>(u), sizeof name, nullptr, &size, &type, name);
    GLint location = gl.glGetUniformLocation(program, name);
    for (GLint element = 0; location >= 0 && element < size; ++element)
      activeTypes[location + element] = type;
  }

  std::vector<HostCall> calls = k.calls;
  for (int r = 0; r < bindingCounts[k.program]; ++r) {
    const UniformBinding& row = bindingRows[bindingOffsets[k.program] + r];
    calls.push_back({row.location, floatType(row.componentCount)});
  }
  int checked = 0;
  for (const HostCall& call : calls) {
    auto active = activeTypes.find(call.location);
    if (active == activeTypes.end()) continue;  // declared but unused, or absent: the call changes nothing
    ++checked;
    EXPECT_EQ(active->second, call.type) << "location " << call.location;
  }
  EXPECT_GT(checked, 0) << "the program uses some of what the host sets";
  gl.glDeleteProgram(program);
}

}  // namespace
