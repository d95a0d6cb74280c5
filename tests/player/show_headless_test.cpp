// show_headless_test.cpp — without a display the player says why it cannot show a window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/player/show_process.h"

namespace {

// The player, started with its environment changed so, ends by itself with code 1 and says
// that it cannot show a window, and `reason`.
void expectNoWindow(const std::vector<std::pair<std::string, std::string>>& set,
                    const std::vector<std::string>& unset, const std::string& reason) {
  ShowProcess show = startShow(set, unset);
  std::optional<int> code = waitForExitOrStop(show, 30000);
  ASSERT_TRUE(code.has_value()) << "the player kept running";
  EXPECT_EQ(*code, 1);
  std::string error = standardError(show);
  EXPECT_NE(error.find("cannot show a window"), std::string::npos) << error;
  EXPECT_NE(error.find(reason), std::string::npos) << error;
}

TEST(ShowHeadless, WithoutDisplaySaysWhyAndExitsWithCodeOne) {
  expectNoWindow({}, {"DISPLAY", "WAYLAND_DISPLAY"}, "DISPLAY is not set");
}

TEST(ShowHeadless, WithAnUnreachableDisplaySaysWhyAndExitsWithCodeOne) {
  expectNoWindow({{"DISPLAY", ":9999"}}, {"WAYLAND_DISPLAY"}, ":9999");
}

}  // namespace
