// pass_test_programs.h — a 40-program table of the tests' own for the pass and pipeline GL
// tests, with helpers to read uniforms and make input textures.
#pragma once

#include <GL/gl.h>

#include <utility>
#include <vector>

// The vertex stage of every test program: one triangle over the viewport with uv 0-1 on it.
extern const char* const testFullScreenText;
// The copy program as the show has it (unit 0 by uv), without its check for bad values.
extern const char* const testCopyText;

// Builds every program 0-39: each listed index gets its fragment text, every other one a
// fragment stage that writes zero. Every program also gets the locations the binding table
// uploads for its index and does not declare itself, read by boundUniforms(), which each text
// must call (as in "if (boundUniforms() < -1e30) ..."). Samplers need explicit locations away
// from the ones the engine sets, or the linker may put one at location 0.
// The listed vertices replace the full-screen vertex stage of their programs.
void buildPassTestPrograms(const std::vector<std::pair<int, const char*>>& fragments,
                           const std::vector<std::pair<int, const char*>>& vertices = {});

// Grows the bank to at least n floats (zeros), so that every slot the passes read exists.
void ensureBankSlots(int n);

float uniformFloat(int program, int location, int component = 0);
int uniformInt(int program, int location);

// A width x height RGBA16F texture of one colour.
GLuint solidTexture(float r, float g, float b, float a, int width = 8, int height = 8);

class Pass;
std::vector<GLuint> inputsOf(const Pass& pass);  // the input list, for the matchers

// Output `output` of the pass at `position` of a pipeline.
struct Wire {
  int position, output;
};
struct PassPipeline;
// The texture names of the wires, in order, for comparing with inputsOf.
std::vector<GLuint> wiredTextures(PassPipeline& pipeline, const std::vector<Wire>& wires);

GLint currentProgram();
