// gl_state.cpp — state queries of the GL tests, including entry points the player never calls.
#include "tests/gpu/gl_inspect/gl_state.h"

#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"

namespace {

// Looks up a GL function by name at run time. A missing entry point aborts here with its name, so
// a caller never receives a null pointer. The cast is unchecked, so Function must be the exact
// pointer type of the named call.
template <typename Function>
Function entryPoint(const char* name) {
  void* address = platformGetProcAddress(name);
  if (!address) {
    std::fprintf(stderr, "gl_state: %s is not available\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(address);
}

GLint integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

void startAtWindow(int size) {
  // The context has to come first, because the calls after it act on whichever context is current.
  createTestGlContext(size, size);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size, size);
  gl.glActiveTexture(GL_TEXTURE0);
}

GLuint boundFramebuffer() { return static_cast<GLuint>(integer(GL_FRAMEBUFFER_BINDING)); }

Viewport currentViewport() {
  GLint v[4] = {};
  glGetIntegerv(GL_VIEWPORT, v);
  return {v[0], v[1], v[2], v[3]};
}

GLuint boundTexture2D() { return static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D)); }

GLint activeTextureUnit() { return integer(GL_ACTIVE_TEXTURE); }

GLint textureParameter(GLuint texture, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

// A level that was never specified reports a width and height of 0, which callers can use to prove
// its absence.
GLint textureLevelParameter(GLuint texture, int level, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
  return value;
}

GLint attachmentParameter(GLenum attachment, GLenum name) {
  // Looked up once, on the first call, so a test context must already be current by then.
  static auto query =
      entryPoint<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>("glGetFramebufferAttachmentParameteriv");
  GLint value = 0;
  query(GL_FRAMEBUFFER, attachment, name, &value);
  return value;
}

// Reads back the whole level and picks one texel, leaving the texture bound on the active unit.
// Coordinates are not checked against the level. Texel (3, 1) of a 4x2 level starts at float (1 *
// 4 + 3) * 4 = 28.
std::array<float, 4> texel(GLuint texture, int level, int x, int y) {
  int width = textureLevelParameter(texture, level, GL_TEXTURE_WIDTH);
  int height = textureLevelParameter(texture, level, GL_TEXTURE_HEIGHT);
  std::vector<float> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, pixels.data());
  size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Attaches level 0 and does not check completeness. The caller owns the returned name and releases
// it with deleteFramebuffer.
GLuint bindFramebufferWith(GLenum textureTarget, GLuint texture) {
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textureTarget, texture, 0);
  return framebuffer;
}

void deleteFramebuffer(GLuint framebuffer) { gl.glDeleteFramebuffers(1, &framebuffer); }

void clearColour(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
}
