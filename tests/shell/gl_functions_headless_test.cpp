// gl_functions_headless_test.cpp — the GL function table's names, and loading without a context.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/shell/gl_function_slots.h"

namespace {

TEST(GlFunctionTable, Has123SlotsNamedInTableOrder) {
  static_assert(sizeof(glFunctionSlotNames) / sizeof(glFunctionSlotNames[0]) == 123);
  static_assert(glFunctionCount == 123);
  static_assert(sizeof(GlFunctionTable) == 123 * sizeof(void*));
  for (int slot = 0; slot < glFunctionCount; ++slot) {
    EXPECT_STREQ(glFunctionNames[slot], glFunctionSlotNames[slot]) << "slot " << slot;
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
  EXPECT_EQ(offsetof(GlFunctionTable, glGetUniformiv), 120 * sizeof(void*));
  EXPECT_EQ(offsetof(GlFunctionTable, glGetFramebufferAttachmentParameteriv), 122 * sizeof(void*));
  EXPECT_EQ(sizeof(GlFunctionTable), 492u * sizeof(void*) / 4);
}

TEST(ShowGlobals, StartValues) {
  EXPECT_EQ(renderWidth, 1280);
  EXPECT_EQ(renderHeight, 720);
  EXPECT_EQ(windowWidth, 1280);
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
