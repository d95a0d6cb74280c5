// gl_functions_headless_test.cpp — the GL function table's names, and loading without a context.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

// The table's names, slot 0 first.
const char* const specifiedNames[] = {
    "wglCreateContextAttribsARB",
    "wglChoosePixelFormatARB",
    "wglSwapIntervalEXT",
    "glCreateShader",
    "glCreateProgram",
    "glShaderSource",
    "glCompileShader",
    "glAttachShader",
    "glLinkProgram",
    "glUseProgram",
    "glGetShaderInfoLog",
    "glGetShaderiv",
    "glGetProgramiv",
    "glGetProgramBinary",
    "glGetProgramInfoLog",
    "glProgramParameteri",
    "glGetActiveUniform",
    "glGetUniformLocation",
    "glUniform1i",
    "glUniform1iv",
    "glUniform2i",
    "glUniform2iv",
    "glUniform3i",
    "glUniform3iv",
    "glUniform4i",
    "glUniform4iv",
    "glUniform1ui",
    "glUniform1uiv",
    "glUniform2ui",
    "glUniform2uiv",
    "glUniform3ui",
    "glUniform3uiv",
    "glUniform4ui",
    "glUniform4uiv",
    "glUniform1f",
    "glUniform1fv",
    "glUniform2f",
    "glUniform2fv",
    "glUniform3f",
    "glUniform3fv",
    "glUniform4f",
    "glUniform4fv",
    "glUniformMatrix3fv",
    "glUniformMatrix4fv",
    "glGenBuffers",
    "glDeleteBuffers",
    "glBufferData",
    "glBindBuffer",
    "glBindBufferBase",
    "glMapBuffer",
    "glUnmapBuffer",
    "glMapBufferRange",
    "glClearBufferData",
    "glClearBufferSubData",
    "glCopyBufferSubData",
    "glClearBufferfv",
    "glClearBufferiv",
    "glClearBufferuiv",
    "glGenerateMipmap",
    "glActiveTexture",
    "glTexBuffer",
    "glDeleteFramebuffers",
    "glTexStorage2D",
    "glTexStorage3D",
    "glBlendEquationSeparate",
    "glTexSubImage3D",
    "glVertexAttrib2f",
    "glCheckFramebufferStatus",
    "glFramebufferRenderbuffer",
    "glFramebufferTexture",
    "glFramebufferTexture2D",
    "glFramebufferTexture3D",
    "glBindFramebuffer",
    "glGenFramebuffers",
    "glBindRenderbuffer",
    "glGenRenderbuffers",
    "glDrawBuffers",
    "glRenderbufferStorage",
    "glPointParameterfv",
    "glPointParameterf",
    "glBindFragDataLocation",
    "glBindVertexArray",
    "glVertexAttribPointer",
    "glVertexAttribIPointer",
    "glEnableVertexAttribArray",
    "glDisableVertexAttribArray",
    "glGetAttribLocation",
    "glGenVertexArrays",
    "glDeleteProgram",
    "glDeleteShader",
    "glDrawElementsIndirect",
    "glDrawArraysIndirect",
    "glMultiDrawElementsIndirect",
    "glGenTransformFeedbacks",
    "glDeleteTransformFeedbacks",
    "glBindTransformFeedback",
    "glIsTransformFeedback",
    "glBeginTransformFeedback",
    "glEndTransformFeedback",
    "glPauseTransformFeedback",
    "glResumeTransformFeedback",
    "glTransformFeedbackVaryings",
    "glPatchParameteri",
    "glGenQueries",
    "glDeleteQueries",
    "glBeginQuery",
    "glEndQuery",
    "glQueryCounter",
    "glGetQueryObjectiv",
    "glGetQueryObjectuiv",
    "glGetQueryObjectui64v",
    "glBindImageTexture",
    "glDispatchCompute",
    "glDispatchComputeIndirect",
    "glMemoryBarrier",
    "glValidateProgram",
    "glDebugMessageControlARB",
    "glDebugMessageCallbackARB",
    "glDebugMessageInsertARB",
};

TEST(GlFunctionTable, Has119SlotsNamedInTableOrder) {
  static_assert(sizeof(specifiedNames) / sizeof(specifiedNames[0]) == 119);
  static_assert(glFunctionCount == 119);
  static_assert(sizeof(GlFunctionTable) == 119 * sizeof(void*));
  for (int slot = 0; slot < glFunctionCount; ++slot) {
    EXPECT_STREQ(glFunctionNames[slot], specifiedNames[slot]) << "slot " << slot;
  }
}

// The members follow the names: the first, a middle and the last slot sit at their offsets.
TEST(GlFunctionTable, MembersSitAtTheirSlots) {
  EXPECT_EQ(offsetof(GlFunctionTable, wglCreateContextAttribsARB), 0u);
  EXPECT_EQ(offsetof(GlFunctionTable, wglSwapIntervalEXT), 2 * sizeof(void*));
  EXPECT_EQ(offsetof(GlFunctionTable, glCreateShader), 3 * sizeof(void*));
  EXPECT_EQ(offsetof(GlFunctionTable, glUniformMatrix4fv), 43 * sizeof(void*));
  EXPECT_EQ(offsetof(GlFunctionTable, glBindImageTexture), 111 * sizeof(void*));
  EXPECT_EQ(offsetof(GlFunctionTable, glDebugMessageInsertARB), 118 * sizeof(void*));
  EXPECT_EQ(sizeof(GlFunctionTable), 476u * sizeof(void*) / 4);
}

TEST(ShowGlobals, StartValues) {
  EXPECT_EQ(renderWidth, 1280);
  EXPECT_EQ(renderHeight, 720);
  EXPECT_EQ(windowHeight, 720);
  EXPECT_EQ(deviceContext, nullptr);
  EXPECT_EQ(showTime, 0.0f);
  EXPECT_EQ(frameIndex, 0);
}

// Without a current context the first name does not resolve and the process ends,
// silently, with exit code 0. A fresh process (threadsafe style) has no context for sure.
TEST(GlFunctionTableDeathTest, LoadingWithoutContextEndsTheProcessSilently) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(loadGlFunctions(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
