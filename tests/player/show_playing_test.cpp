// show_playing_test.cpp — the player once loading is over: faults that reach it during the
// show. Loading the whole show takes minutes on a software renderer, so these run apart as
// slow tests.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/player/show_display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int loadingTimeoutMs = 12 * 60 * 1000;  // the sanitizer build under a busy machine
constexpr int promptMs = 10000;                   // a destroyed window is answered at once

class ShowPlayingTest : public ShowDisplayTest {
 protected:
  // Starts the player and waits until its loading is over; the window, or 0 after a failure.
  // Once loading is over the bar leaves the screen (eight black frames, then the show), so a
  // bar seen and then gone for a few looks in a row means the show is playing.
  Window startAndWaitForTheShow() {
    show = startShow();
    auto deadline = Clock::now() + std::chrono::milliseconds(loadingTimeoutMs);
    Window window = 0;
    bool barSeen = false;
    int looksWithoutBar = 0;
    while (Clock::now() < deadline && isRunning(show) && looksWithoutBar < 5) {
      if (!window) {
        std::vector<Window> windows = windowsOfProcess(display, show.pid);
        if (!windows.empty()) window = windows[0];
      }
      ScreenGrab screen = grabScreen(display, 1280, 720);
      bool lit = !screen.pixels.empty() && (screen.at(247, 356) >> 16) > 150;
      barSeen |= lit;
      looksWithoutBar = barSeen && !lit ? looksWithoutBar + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window && looksWithoutBar == 5) return window;
    ADD_FAILURE() << (!window   ? "no window of the player appeared"
                      : barSeen ? "loading never ended"
                                : "the loading bar never showed")
                  << "; standard error:\n"
                  << standardError(show);
    return 0;
  }
};

TEST_F(ShowPlayingTest, DestroyingTheWindowDuringTheShowEndsThePlayerAtOnceWithExitCodeZero) {
  Window window = startAndWaitForTheShow();
  ASSERT_NE(window, 0u);
  ASSERT_EQ(waitForExit(show, 1000), std::nullopt) << "the player ended; its standard error:\n"
                                                   << standardError(show);
  XDestroyWindow(display, window);
  XFlush(display);
  std::optional<int> code = waitForExit(show, promptMs);
  ASSERT_TRUE(code.has_value()) << "the player still runs after its window was destroyed";
  EXPECT_EQ(*code, 0) << standardError(show);
  EXPECT_EQ(errorsBesidesMissingMusic(show), "");
}

}  // namespace
