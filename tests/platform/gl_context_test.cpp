// gl_context_test.cpp — the platform's GL context: version, profile, pixel format, swap interval.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/support/gl_test_context.h"

namespace {

TEST(GlContext, OffersVersion43OrLaterWithCompatibilityProfile) {
  createTestGlContext();
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  int major = std::atoi(version);
  int minor = std::atoi(std::strchr(version, '.') + 1);
  EXPECT_TRUE(major > 4 || (major == 4 && minor >= 3)) << version;
  GLint profileMask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profileMask);
  EXPECT_TRUE(profileMask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << profileMask;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlContext, PixelFormatIsDoubleBufferedRgba8WithTheDeepestDepth) {
  createTestGlContext();
  PlatformPixelFormat format = {};
  ASSERT_TRUE(platformDescribePixelFormat(deviceContext, &format));
  EXPECT_EQ(format.colourBits, 32);
  EXPECT_EQ(format.alphaBits, 8);
  EXPECT_GE(format.depthBits, 24);
  EXPECT_TRUE(format.doubleBuffer);
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_EQ(depthBits, format.depthBits);
}

// The loading screen and the text layers draw with the fixed-function pipeline in the same
// context as the 4.3 entry points.
TEST(GlContext, FixedFunctionDrawingReachesTheBackBuffer) {
  createTestGlContext();
  glViewport(0, 0, 64, 64);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 64, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(32, 0);
  glVertex2f(32, 64);
  glVertex2f(0, 64);
  glEnd();
  glReadBuffer(GL_BACK);
  EXPECT_EQ(readPixel(10, 10), (TestPixel{255, 0, 0, 255}));
  EXPECT_EQ(readPixel(50, 10), (TestPixel{0, 0, 255, 255}));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Xvfb's software GLX offers no swap control at all; a driver with swap control but without
// adaptive sync takes −1 as 1. Either way −1 is taken exactly when 1 is.
TEST(GlContext, AdaptiveSwapIntervalFallsBackToOne) {
  createTestGlContext();
  bool takesOne = platformSetSwapInterval(1);
  EXPECT_EQ(platformSetSwapInterval(-1), takesOne);
  EXPECT_EQ(gl.wglSwapIntervalEXT(-1), takesOne ? 1 : 0);
  platformSwapBuffers(deviceContext);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
