// show_headless_test.cpp — without a display the player says why it cannot show a window; its
// command line is read before it looks for one.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/player/show_process.h"

namespace {

// The player, started with its environment changed so, ends by itself with code 1 and says
// that it cannot show a window, and `reason`.
void expectNoWindow(const std::vector<std::pair<std::string, std::string>>& set,
                    const std::vector<std::string>& unset, const std::string& reason,
                    const std::vector<std::string>& arguments = {}) {
  ShowProcess show = startShow(set, unset, "", arguments);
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

// A render size the pipelines can draw and the window can hold is taken, and the player goes
// on to look for its window; so are the figures.
TEST(ShowArguments, AUsableRenderSizeAndTheFiguresAreTaken) {
  for (const char* size : {"8x8", "320x180", "1280x720", "640x480"}) {
    SCOPED_TRACE(size);
    expectNoWindow({}, {"DISPLAY", "WAYLAND_DISPLAY"}, "DISPLAY is not set",
                   {"--render-size", size, "--stats"});
  }
}

// Anything else ends the player with exit code 2 before it looks for a window, naming the value.
TEST(ShowArguments, ARenderSizeItCannotUseEndsThePlayerWithItsReason) {
  const char* const refused[] = {"7x8",     "8x7",       "1281x720", "1280x721",  "320", "320x",
                                 "x180",    "320x180x2", "-320x180", "320 x 180", "0x0", "99999999999x180",
                                 "320X180", "0320x0180a"};
  for (const char* size : refused) {
    SCOPED_TRACE(size);
    ShowProcess show = startShow({}, {"DISPLAY", "WAYLAND_DISPLAY"}, "", {"--render-size", size});
    std::optional<int> code = waitForExitOrStop(show, 30000);
    ASSERT_TRUE(code.has_value()) << "the player kept running";
    EXPECT_EQ(*code, 2);
    std::string error = standardError(show);
    EXPECT_EQ(
        error.rfind("show: --render-size takes WIDTHxHEIGHT, each side from 8 up to the window's 1280x720, "
                    "not '" +
                        std::string(size) + "'\n",
                    0),
        0u)
        << error;
    EXPECT_NE(error.find("usage: show"), std::string::npos) << error;
  }
  ShowProcess show = startShow({}, {"DISPLAY", "WAYLAND_DISPLAY"}, "", {"--render-size"});
  EXPECT_EQ(waitForExitOrStop(show, 30000), std::optional<int>(2));
  EXPECT_EQ(standardError(show).rfind("show: --render-size takes WIDTHxHEIGHT", 0), 0u)
      << standardError(show);
}

}  // namespace
