// gl_error_net_test.cpp — the GL error net fails a test at the call that erred, names the
// error and quotes the driver, and leaves shader logs to the tests that read them.
#include "tests/support/gl_error_net.h"

#include <GL/glext.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"

namespace {

class GlErrorNetTest : public testing::Test {
 protected:
  void SetUp() override { createTestGlContext(); }
  // The net reports; the error flag stays set for glGetError, so clear it for the next test.
  void TearDown() override {
    while (glGetError() != GL_NO_ERROR) {
    }
  }
};

TEST_F(GlErrorNetTest, AWrongEnumFailsTheTestWithTheErrorNamed) {
  EXPECT_NONFATAL_FAILURE(glEnable(0x1234), "GL_INVALID_ENUM from the GL driver: ");
  EXPECT_NONFATAL_FAILURE(gl.glBindBuffer(GL_TEXTURE_2D, 0), "GL_INVALID_ENUM");
}

TEST_F(GlErrorNetTest, EveryKindOfErrorFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(glLineWidth(-1.0f), "GL_INVALID_VALUE");
  // No program is current to take the uniform.
  gl.glUseProgram(0);
  EXPECT_NONFATAL_FAILURE(gl.glUniform1f(0, 1.0f), "GL_INVALID_OPERATION");
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // A framebuffer without attachments is incomplete.
  EXPECT_NONFATAL_FAILURE(glClear(GL_COLOR_BUFFER_BIT), "GL_INVALID_FRAMEBUFFER_OPERATION");
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(GlErrorNetTest, OneFailurePerErroneousCall) {
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    glEnable(0x1234);
    glDisable(0x1235);
    glEnable(GL_BLEND);
    glDisable(GL_BLEND);
  }
  EXPECT_EQ(failures.size(), 2);
}

TEST_F(GlErrorNetTest, AShaderThatDoesNotCompileIsNoGlError) {
  GLuint shader = gl.glCreateShader(GL_FRAGMENT_SHADER);
  const char* source = "#version 430\nvoid main() { undeclared = 1.0; }\n";
  gl.glShaderSource(shader, 1, &source, nullptr);
  gl.glCompileShader(shader);
  GLint status = GL_TRUE;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  EXPECT_EQ(status, GL_FALSE);
  gl.glDeleteShader(shader);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlErrorName, NamesEveryErrorCodeAndNothingElse) {
  const struct {
    GLenum code;
    const char* name;
  } cases[] = {
      {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
      {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
      {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
      {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW"},
      {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW"},
      {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
      {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION"},
  };
  for (const auto& c : cases) EXPECT_STREQ(glErrorName(c.code), c.name);
  EXPECT_EQ(glErrorName(GL_NO_ERROR), nullptr);
  EXPECT_EQ(glErrorName(GL_TEXTURE_2D), nullptr);
}

}  // namespace
