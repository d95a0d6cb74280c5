// filter_fixture.cpp — host images, their textures, and full-screen runs of built-in programs.
#include "tests/shaders/occlusion/filter_fixture.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gpu/program_table.h"
#include "passes/pass.h"
#include "shell/gl_functions.h"
#include "tests/gpu/gl_inspect/built_in_programs.h"
#include "tests/support/gl_test_context.h"

// Gives filter tests a host copy of what GL does with small float textures. Image stores texels
// row by row, and its clamped and mirrored lookups, with sampleBilinear on top, reproduce texture
// addressing for host references. A test calls startFilterTests first, since the rest needs a
// context and built programs, then uploadImage, useBuiltIn and its uniform calls, and finally
// runFullScreen, which draws and returns the outputs as Images. Uploaded textures belong to the
// caller, while runFullScreen deletes its own targets and framebuffer.
Image::Image(int width, int height, Texel fill)
    : width(width), height(height), texels(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

Texel& Image::at(int x, int y) {
  return texels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

const Texel& Image::at(int x, int y) const {
  return texels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

const Texel& Image::clamped(int x, int y) const {
  return at(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
}

namespace {

int mirror(int i, int size) {
  int period = 2 * size;
  // The second modulo is needed because % keeps the sign of a negative index. With size 4, -1
  // becomes 7 and then 0, and 4 becomes 3, so the border texel repeats.
  int m = ((i % period) + period) % period;
  return m < size ? m : period - 1 - m;
}

}  // namespace

const Texel& Image::mirrored(int x, int y) const { return at(mirror(x, width), mirror(y, height)); }

Texel sampleBilinear(const Image& image, double u, double v) {
  // Texel centres lie at half coordinates, hence the 0.5. At width 4, u = 0.5 gives 1.5, an even
  // blend of texels 1 and 2.
  double x = u * image.width - 0.5, y = v * image.height - 0.5;
  // floor rather than a plain cast, which would round -0.5 up to 0 and make fx negative at the
  // left edge.
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  double fx = x - x0, fy = y - y0;
  Texel result{};
  for (int c = 0; c < 4; ++c) {
    double bottom = image.mirrored(x0, y0)[c] * (1 - fx) + image.mirrored(x0 + 1, y0)[c] * fx;
    double top = image.mirrored(x0, y0 + 1)[c] * (1 - fx) + image.mirrored(x0 + 1, y0 + 1)[c] * fx;
    result[c] = static_cast<float>(bottom * (1 - fy) + top * fy);
  }
  return result;
}

GLuint uploadImage(const Image& image, const std::vector<Image>& levels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels.empty() ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
  // Limits the chain to the levels supplied; with the GL default, a mipmapped texture lacking its
  // smaller levels would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, image.width, image.height, 0, GL_RGBA, GL_FLOAT,
               image.texels.data());
  for (size_t k = 0; k < levels.size(); ++k) {
    // Level 0 is the image itself, so levels[0] goes to level 1. GL expects each level to be half
    // the size of the one before, rounded down.
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k + 1), GL_RGBA32F, levels[k].width, levels[k].height, 0,
                 GL_RGBA, GL_FLOAT, levels[k].texels.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

std::vector<Image> runFullScreen(int program, const std::vector<GLuint>& inputs, int width, int height,
                                 int outputCount) {
  std::vector<GLuint> outputs(static_cast<size_t>(outputCount));
  glGenTextures(outputCount, outputs.data());
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  std::vector<GLenum> drawBuffers;
  for (int i = 0; i < outputCount; ++i) {
    glBindTexture(GL_TEXTURE_2D, outputs[static_cast<size_t>(i)]);
    // The default minification filter expects mipmaps, which these single-level targets do not
    // have.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                              outputs[static_cast<size_t>(i)], 0);
    drawBuffers.push_back(GL_COLOR_ATTACHMENT0 + i);
  }
  // A new framebuffer draws to attachment 0 alone, so further outputs must be listed here.
  gl.glDrawBuffers(outputCount, drawBuffers.data());
  EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, width, height);
  useProgram(program);
  for (size_t i = 0; i < inputs.size(); ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, inputs[i]);
  }
  drawFullScreen();
  for (size_t i = 0; i < inputs.size(); ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // Later glBindTexture calls act on the active unit, so unit 0 is restored for the readback and
  // for the caller.
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Deleting the framebuffer leaves its textures alive, so they can still be read below.
  gl.glDeleteFramebuffers(1, &framebuffer);

  std::vector<Image> results;
  for (GLuint output : outputs) {
    Image image(width, height);
    glBindTexture(GL_TEXTURE_2D, output);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, image.texels.data());
    results.push_back(image);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(outputCount, outputs.data());
  // GL keeps an error until it is queried, so one raised by the caller's earlier uploads or
  // uniform calls shows up here too.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return results;
}

void startFilterTests(std::initializer_list<int> programs) {
  createTestGlContext(64, 64);
  buildBuiltInPrograms(programs);
}

void useBuiltIn(int program) { gl.glUseProgram(programHandle(program)); }

float hashUnit(int x, int y, int salt) {
  // Unsigned arithmetic makes overflow wrap predictably. Changing salt gives another pattern for
  // the same pixel.
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(salt) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The low 24 bits fit a float exactly, and dividing by their maximum includes both 0 and 1.
  return static_cast<float>(h & 0xffffffu) / 16777215.0f;
}
