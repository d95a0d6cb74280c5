// gl_functions_test.cpp — the GL function table resolved in a real 4.3 compatibility context.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/support/gl_test_context.h"

namespace {

// Checks the global table gl in a real context, which each test gets by calling
// createTestGlContext first. One test walks the slots for nulls, one compares the WGL slots with
// platform functions, one reloads the table, and two do small shader and framebuffer jobs through
// it. slotPointer copies the table into an array of glFunctionCount pointers so that a slot can be
// picked by index, which relies on the table holding nothing but that many pointers.
void* slotPointer(int slot) {
  void* pointers[glFunctionCount];
  std::memcpy(pointers, &gl, sizeof pointers);
  return pointers[slot];
}

TEST(GlFunctionTable, EverySlotIsResolved) {
  createTestGlContext();
  for (int slot = 0; slot < glFunctionCount; ++slot) {
    EXPECT_NE(slotPointer(slot), nullptr) << glFunctionNames[slot];
  }
}

TEST(GlFunctionTable, WglSlotsHoldTheirPlatformCounterparts) {
  createTestGlContext();
  EXPECT_EQ(gl.wglCreateContextAttribsARB, &platformCreateGlContext);
  EXPECT_EQ(gl.wglChoosePixelFormatARB, &platformDescribePixelFormat);
  // The format starts zeroed, so the 8 alpha bits can only have come from the call made through
  // the slot.
  PlatformPixelFormat format = {};
  EXPECT_TRUE(gl.wglChoosePixelFormatARB(deviceContext, &format));
  EXPECT_EQ(format.alphaBits, 8);
  gl.wglSwapIntervalEXT(-1);  // result ignored, as in precomputeResources
}

// Loading again in the same context resolves the same entry points.
TEST(GlFunctionTable, LoadingAgainResolvesTheSamePointers) {
  createTestGlContext();
  GlFunctionTable before = gl;
  loadGlFunctions();
  EXPECT_EQ(std::memcmp(&before, &gl, sizeof gl), 0);
}

TEST(GlFunctionTable, ShaderEntryPointsWorkThroughTheTable) {
  createTestGlContext();
  const char* source = "#version 430\nlayout(local_size_x = 1) in;\nvoid main() {}\n";
  GLuint shader = gl.glCreateShader(GL_COMPUTE_SHADER);
  ASSERT_NE(shader, 0u);
  gl.glShaderSource(shader, 1, &source, nullptr);
  gl.glCompileShader(shader);
  GLint compiled = 0;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  EXPECT_EQ(compiled, GL_TRUE);
  GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, shader);
  gl.glLinkProgram(program);
  GLint linked = 0;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  gl.glUseProgram(program);
  gl.glDispatchCompute(1, 1, 1);
  // The shader writes nothing, so the dispatch and barrier are judged by glGetError at the end; an
  // error flag stays set until it is read.
  gl.glMemoryBarrier(GL_ALL_BARRIER_BITS);
  gl.glUseProgram(0);
  gl.glDeleteProgram(program);
  gl.glDeleteShader(shader);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlFunctionTable, FramebufferEntryPointsWorkThroughTheTable) {
  createTestGlContext();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The attachment needs storage, or the framebuffer would not be complete.
  gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 8, 8);
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 8, 8);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Read before framebuffer 0 is bound again, while the green clear is still in the bound target.
  EXPECT_EQ(readPixel(3, 3), (TestPixel{0, 255, 0, 255}));
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
