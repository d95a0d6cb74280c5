// gl_harness.cpp — test program building and the compute harness of the shader tests.
#include "tests/shaders/gl_harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "shaders/library_text.h"
#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"

namespace {

std::string shaderLog(GLuint shader) {
  std::vector<char> log(65536);
  gl.glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.data();
}

std::string programLog(GLuint program) {
  std::vector<char> log(65536);
  gl.glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.data();
}

}  // namespace

std::string libraryWithExtensions() {
  std::string text = std::string(uniformLocationText) + libraryText;
  for (int e = 0; e < libraryExtensionCount; ++e) text += libraryExtensions[e].text;
  return text;
}

GLuint buildTestProgram(const std::vector<HarnessStage>& stages) {
  GLuint program = gl.glCreateProgram();
  for (const HarnessStage& stage : stages) {
    GLuint shader = gl.glCreateShader(stage.type);
    const char* source = stage.text.c_str();
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
      ADD_FAILURE() << "a test shader does not compile:\n" << shaderLog(shader);
      return 0;
    }
    gl.glAttachShader(program, shader);
    gl.glDeleteShader(shader);  // freed with the program
  }
  gl.glLinkProgram(program);
  GLint status = GL_FALSE;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    ADD_FAILURE() << "a test program does not link:\n" << programLog(program);
    return 0;
  }
  return program;
}

std::vector<HarnessCase> runLibrary(const std::string& snippet, const std::vector<HarnessCase>& inputs) {
  createTestGlContext();
  static_assert(sizeof(HarnessCase) == 32, "matches the std430 layout of the buffers below");
  const std::string text = "#version 430\n" + libraryWithExtensions() +
                           "layout(local_size_x = 1) in;\n"
                           "struct Case { vec4 f; ivec4 i; };\n"
                           "layout(std430, binding = 0) readonly buffer Inputs { Case cases[]; };\n"
                           "layout(std430, binding = 1) writeonly buffer Outputs { Case results[]; };\n"
                           "void main() {\n"
                           "  uint index = gl_GlobalInvocationID.x;\n"
                           "  vec4 p = cases[index].f;\n"
                           "  ivec4 n = cases[index].i;\n"
                           "  vec4 outF = vec4(0.0);\n"
                           "  ivec4 outI = ivec4(0);\n" +
                           snippet +
                           "\n  results[index].f = outF;\n"
                           "  results[index].i = outI;\n"
                           "}\n";
  GLuint program = buildTestProgram({{GL_COMPUTE_SHADER, text}});
  if (!program) return {};

  const GLsizeiptr bytes = static_cast<GLsizeiptr>(inputs.size() * sizeof(HarnessCase));
  GLuint buffers[2];
  gl.glGenBuffers(2, buffers);
  gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[0]);
  gl.glBufferData(GL_SHADER_STORAGE_BUFFER, bytes, inputs.data(), GL_STATIC_DRAW);
  gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[1]);
  gl.glBufferData(GL_SHADER_STORAGE_BUFFER, bytes, nullptr, GL_STREAM_READ);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffers[0]);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, buffers[1]);
  gl.glUseProgram(program);
  gl.glDispatchCompute(static_cast<GLuint>(inputs.size()), 1, 1);
  gl.glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);

  std::vector<HarnessCase> results(inputs.size());
  const void* mapped = gl.glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, bytes, GL_MAP_READ_BIT);
  if (mapped) {
    std::memcpy(results.data(), mapped, static_cast<size_t>(bytes));
    gl.glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
  } else {
    ADD_FAILURE() << "the result buffer could not be mapped";
    results.clear();
  }
  gl.glUseProgram(0);
  gl.glDeleteBuffers(2, buffers);
  gl.glDeleteProgram(program);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return results;
}
