// stage_texts_gl_test.cpp — every assembled stage text compiles on the GL driver as its stage.
#include <gtest/gtest.h>

#include <vector>

#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"

namespace {

// Hands each assembled text to the driver as a shader of its own stage and shows the driver's log
// when compilation fails; the context has to exist before the first gl call.
TEST(StageTextsOnDriver, EveryTextCompilesAsItsStage) {
  createTestGlContext();
  for (int t = 0; t < stageTextCount; ++t) {
    SCOPED_TRACE(testing::Message() << "text " << t << " (" << stageTextBodies[t] << ")");
    GLuint shader = gl.glCreateShader(stageShaderType(stageTextKinds[t]));
    gl.glShaderSource(shader, 1, &stageTexts[t], nullptr);
    gl.glCompileShader(shader);
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    std::vector<char> log(65536);
    gl.glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    // A non-fatal check, so the shader is still deleted and the remaining texts are tried.
    EXPECT_EQ(status, GL_TRUE) << log.data();
    gl.glDeleteShader(shader);
  }
}

}  // namespace
