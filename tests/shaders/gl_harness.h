// gl_harness.h — builds test programs from GLSL texts and runs library functions in a compute
// shader, one invocation per case, for the shader tests.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

struct HarnessStage {
  GLenum type;
  std::string text;
};

// Compiles and links the stages; on a failure records a test failure with the driver's log and
// returns 0.
GLuint buildTestProgram(const std::vector<HarnessStage>& stages);

// One case in and out of the compute harness: four floats and four ints each way.
struct HarnessCase {
  float f[4];
  int32_t i[4];
};

// Runs snippet once per input with the library and every extension in scope. The snippet sees
// `vec4 p` and `ivec4 n` (the case) and writes `vec4 outF` and `ivec4 outI` (zero to start).
// Returns one result per input, or none when the harness did not build.
std::vector<HarnessCase> runLibrary(const std::string& snippet, const std::vector<HarnessCase>& inputs);

// The uniform location defines, the library and every extension as they are pasted after
// "#version 430".
std::string libraryWithExtensions();
