// gl_harness.cpp — test program building and the compute harness of the shader tests.
#include "tests/shaders/gl_harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gpu/program_table.h"
#include "shaders/library_text.h"
#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"

namespace {

// Builds GLSL programs and runs them for the shader tests, either as a compute shader with one
// invocation per case or as a full-screen draw into float textures. Both kinds go through the same
// compile-and-link step, which records a failure with the driver's log and yields 0; the runners
// check for 0 and return an empty result. The compute path, the built-in programs and the input
// textures set up the GL context themselves, while the draw relies on one being current already.
// Results are read back into plain vectors before the GL objects that held them are deleted.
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

// GLSL needs a name declared before it is used, so the location defines come first and the
// extensions follow the library in table order.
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
    // The build stops at the first stage that does not compile, so the log shown belongs to that
    // stage.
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
  return runLibrary(libraryWithExtensions(), snippet, inputs);
}

// Wraps the snippet in a main() that loads case number index into p and n and stores outF and outI
// at the same index, so results line up with inputs. The inputs must not be empty: GL refuses to
// map a range of zero bytes, which ends here as a recorded failure.
std::vector<HarnessCase> runLibrary(const std::string& prelude, const std::string& snippet,
                                    const std::vector<HarnessCase>& inputs) {
  createTestGlContext();
  // vec4 and ivec4 take 16 bytes each and the array has no padding between elements, so cases can
  // be copied as raw bytes; two cases fill 64 bytes.
  static_assert(sizeof(HarnessCase) == 32, "matches the std430 layout of the buffers below");
  const std::string text = "#version 430\n" + prelude +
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
  // Binding an indexed point also sets the plain binding of the target. The output buffer
  // therefore has to be bound last, because the mapping below reads whatever is bound there.
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffers[0]);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, buffers[1]);
  gl.glUseProgram(program);
  // With a local size of 1 there is one work group per case, and gl_GlobalInvocationID.x runs from
  // 0 to inputs.size() - 1.
  gl.glDispatchCompute(static_cast<GLuint>(inputs.size()), 1, 1);
  // Shader writes to a storage buffer are not ordered against a later mapping by themselves; this
  // barrier makes them visible to the read below.
  gl.glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);

  std::vector<HarnessCase> results(inputs.size());
  const void* mapped = gl.glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, bytes, GL_MAP_READ_BIT);
  if (mapped) {
    std::memcpy(results.data(), mapped, static_cast<size_t>(bytes));
    gl.glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
  } else {
    ADD_FAILURE() << "the result buffer could not be mapped";
    // An empty vector makes a caller's size check fail, where zeroed results could pass for real
    // ones.
    results.clear();
  }
  gl.glUseProgram(0);
  gl.glDeleteBuffers(2, buffers);
  gl.glDeleteProgram(program);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return results;
}

GLuint buildBuiltInProgram(int program) {
  createTestGlContext();
  int first = 0;
  // The stage table is flat, so a program starts at the sum of the counts before it: with counts
  // 2, 1 and 3, program 2 takes entries 3 to 5.
  for (int i = 0; i < program; ++i) first += builtInStageCounts[i];
  std::vector<HarnessStage> stages;
  for (int s = first; s < first + builtInStageCounts[program]; ++s)
    stages.push_back({builtInStageTable[s].type, *builtInStageTable[s].source});
  return buildTestProgram(stages);
}

void HarnessImage::fill(float r, float g, float b, float a) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = a;
  }
}

GLuint createInputTexture(const HarnessImage& image) {
  return createInputTexture(std::vector<HarnessImage>{image});
}

GLuint createInputTexture(const std::vector<HarnessImage>& levels) {
  createTestGlContext();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  for (size_t level = 0; level < levels.size(); ++level) {
    const HarnessImage& image = levels[level];
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA32F, image.width, image.height, 0, GL_RGBA,
                 GL_FLOAT, image.rgba.data());
  }
  const bool mipmapped = levels.size() > 1;
  // The default maximum level is 1000, so with a mipmapped filter a shorter chain would count as
  // incomplete. Three images give a maximum level of 2; at least one image is required, as an
  // empty list would ask for level -1.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "creating an input texture";
  return texture;
}

std::vector<HarnessImage> drawFullScreen(GLuint program, int width, int height, int outputCount,
                                         const std::vector<HarnessInput>& inputs) {
  std::vector<HarnessImage> outputs;
  if (!program) return outputs;
  std::vector<GLuint> textures(static_cast<size_t>(outputCount));
  glGenTextures(outputCount, textures.data());
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  std::vector<GLenum> attachments;
  for (int k = 0; k < outputCount; ++k) {
    glBindTexture(GL_TEXTURE_2D, textures[k]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D, textures[k], 0);
    attachments.push_back(GL_COLOR_ATTACHMENT0 + k);
  }
  // Routes fragment output k to attachment k; a new framebuffer otherwise writes to the first
  // attachment alone.
  gl.glDrawBuffers(outputCount, attachments.data());
  EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, width, height);
  // With depth testing and blending off, the targets receive exactly what the program writes,
  // alpha included.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // Inputs are bound after the targets are made, because that loop binds its textures on whichever
  // unit is active and would replace an input placed there earlier.
  for (const HarnessInput& input : inputs) {
    gl.glActiveTexture(GL_TEXTURE0 + input.unit);
    glBindTexture(input.target, input.texture);
  }
  gl.glUseProgram(program);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "drawing the program";
  for (const HarnessInput& input : inputs) {
    gl.glActiveTexture(GL_TEXTURE0 + input.unit);
    glBindTexture(input.target, 0);
  }
  gl.glActiveTexture(GL_TEXTURE0);
  for (int k = 0; k < outputCount; ++k) {
    HarnessImage image(width, height);
    // glReadPixels reads one attachment at a time. A texel is 16 bytes, so rows need no alignment
    // padding and fill the image's vector exactly.
    glReadBuffer(GL_COLOR_ATTACHMENT0 + k);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, image.rgba.data());
    outputs.push_back(std::move(image));
  }
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(outputCount, textures.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "reading the outputs back";
  return outputs;
}
