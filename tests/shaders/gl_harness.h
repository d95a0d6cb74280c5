// gl_harness.h — builds test programs from GLSL texts, runs library functions in a compute
// shader, one invocation per case, and runs the player's full-screen programs over small float
// targets, for the shader tests.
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
// The same with prelude (a text that starts with libraryWithExtensions()) in place of the
// library, for functions built on more than it.
std::vector<HarnessCase> runLibrary(const std::string& prelude, const std::string& snippet,
                                    const std::vector<HarnessCase>& inputs);

// The uniform location defines, the library and every extension as they are pasted after
// "#version 430".
std::string libraryWithExtensions();

// Builds program i of the player from its stages in the built-in stage table, as start-up
// does. Returns 0 after recording a failure when it does not build.
GLuint buildBuiltInProgram(int program);

// An RGBA float image, bottom row first, as targets and inputs hold it.
struct HarnessImage {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;  // width * height * 4

  HarnessImage() = default;
  HarnessImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}
  float* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const float* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  void fill(float r, float g, float b, float a);
};

// A GL_RGBA32F 2D texture holding the image at level 0, or the images as its levels 0, 1, ...
// when there are several (each half the size of the one before). Linear filtering (trilinear
// with levels), clamped to the edge. Deleted by the caller.
GLuint createInputTexture(const HarnessImage& image);
GLuint createInputTexture(const std::vector<HarnessImage>& levels);

// A texture bound to a unit for one draw.
struct HarnessInput {
  int unit;
  GLuint texture;
  GLenum target = GL_TEXTURE_2D;
};

// Draws the program, already current with its uniforms set by the caller, with FullScreenVS's
// three vertices over a width x height target of outputCount GL_RGBA32F colour outputs cleared
// to zero, with the inputs bound. Returns every output; fails the test on a GL error.
std::vector<HarnessImage> drawFullScreen(GLuint program, int width, int height, int outputCount,
                                         const std::vector<HarnessInput>& inputs);
