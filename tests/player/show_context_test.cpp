// show_context_test.cpp — a context that cannot run the show ends the player silently.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/player/show_process.h"

namespace {

// Without the check the player would go on to its loading frames (the first one alone holds
// a black frame for a second) and then run until Escape; ending on its own, with code 0 and
// nothing written, is what the silent stop for a missing entry point looks like from outside.
void expectSilentExit(const std::vector<std::pair<std::string, std::string>>& environment,
                      bool driverMayWarn = false) {
  ShowProcess show = startShow(environment);
  std::optional<int> code = waitForExitOrStop(show, 30000);
  ASSERT_TRUE(code.has_value()) << "the player kept running";
  EXPECT_EQ(*code, 0);
  if (driverMayWarn) {
    EXPECT_EQ(standardOutput(show).find("show:"), std::string::npos) << standardOutput(show);
    EXPECT_EQ(standardError(show).find("show:"), std::string::npos) << standardError(show);
  } else {
    EXPECT_EQ(standardOutput(show), "");
    EXPECT_EQ(standardError(show), "");
  }
}

TEST(ShowContext, OpenGl33EndsThePlayerSilently) {
  expectSilentExit({{"MESA_GL_VERSION_OVERRIDE", "3.3COMPAT"}, {"MESA_GLSL_VERSION_OVERRIDE", "330"}});
}

TEST(ShowContext, OpenGl42EndsThePlayerSilently) {
  expectSilentExit({{"MESA_GL_VERSION_OVERRIDE", "4.2COMPAT"}, {"MESA_GLSL_VERSION_OVERRIDE", "420"}});
}

// Mesa warns on standard output that it cannot disable these, yet leaves them out of the
// extension string: the debug-output names then count as missing.
TEST(ShowContext, MissingDebugOutputExtensionEndsThePlayerSilently) {
  expectSilentExit({{"MESA_EXTENSION_OVERRIDE", "-GL_ARB_debug_output -GL_KHR_debug"}}, true);
}

}  // namespace
