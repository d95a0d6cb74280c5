// show_headless_test.cpp — without a display the player says why it cannot show a window.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/spine/show_process.h"

namespace {

// Runs the player with its display variables unset or pointing at a display that does not answer,
// then checks that it ends by itself with code 1 and that its standard error says why.
TEST(ShowHeadless, WithoutDisplaySaysWhyAndExitsWithCodeOne) {
  ShowProcess show = startShow({}, {"DISPLAY", "WAYLAND_DISPLAY"});
  std::optional<int> code = waitForExit(show, 30000);
  // Stops a hung player before the assertion, since a failed ASSERT returns from the test at once
  // and would leave it running.
  if (!code) stopShow(show);
  ASSERT_TRUE(code.has_value()) << "the player kept running";
  EXPECT_EQ(*code, 1);
  std::string error = standardError(show);
  EXPECT_NE(error.find("cannot show a window"), std::string::npos) << error;
  EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;
}

TEST(ShowHeadless, WithAnUnreachableDisplaySaysWhyAndExitsWithCodeOne) {
  ShowProcess show = startShow({{"DISPLAY", ":9999"}}, {"WAYLAND_DISPLAY"});
  std::optional<int> code = waitForExit(show, 30000);
  if (!code) stopShow(show);
  ASSERT_TRUE(code.has_value()) << "the player kept running";
  EXPECT_EQ(*code, 1);
  std::string error = standardError(show);
  EXPECT_NE(error.find("cannot show a window"), std::string::npos) << error;
  EXPECT_NE(error.find(":9999"), std::string::npos) << error;
}

}  // namespace
