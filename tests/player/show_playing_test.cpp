// show_playing_test.cpp — the player once loading is over: faults that reach it during the
// show. Loading the whole show takes minutes on a software renderer, so these run apart as
// slow tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/player/show_display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int loadingTimeoutMs = 12 * 60 * 1000;  // the sanitizer build under a busy machine
// A destroyed window is answered by the next message pump, after the frame being drawn: one
// frame of the show costs seconds on a software renderer, and on two cores shared with three
// other runs of the player more than a minute. The end node would end the show 110 s after its
// start (251 beats at 2.27 a second), so an end within this is the destroy's doing.
constexpr int promptMs = 100000;

// How far the loading bar reaches on the screen: the right end of its lit part, or 0 where no
// bar shows. The message line is drawn over the bar's rows in near-black, so a column counts
// when any of its bar rows is lit grey while the rows just above and below the bar are dark.
int barReach(const ScreenGrab& screen) {
  constexpr int left = 244, right = 1058, top = 349, bottom = 363;
  if (screen.pixels.empty()) return 0;
  auto red = [&](int x, int y) { return static_cast<int>(screen.at(x, y) >> 16); };
  auto lit = [&](int x) {
    if (red(x, top - 6) > 40 || red(x, bottom + 6) > 40) return false;
    for (int y = top; y <= bottom; ++y)
      if (red(x, y) > 150) return true;
    return false;
  };
  if (!lit(247)) return 0;
  int reach = 247;
  for (int x = left; x < right; ++x)
    if (lit(x)) reach = x;
  return reach;
}

class ShowPlayingTest : public ShowDisplayTest {
 protected:
  // Starts the player and waits until its loading is over; the window, or 0 after a failure.
  // The bar grows to nearly its full length with the last load steps, stays a second and
  // leaves the screen (eight black frames, then the show). So the bar seen past nine tenths
  // and then gone for a few looks in a row means the show is playing; a bar hidden for a while
  // earlier (a slow load step, a window over it) is not taken for the end.
  Window startAndWaitForTheShow() {
    constexpr int nearlyFull = 244 + (1058 - 244) * 9 / 10;
    show = startShow();
    auto deadline = Clock::now() + std::chrono::milliseconds(loadingTimeoutMs);
    Window window = 0;
    int longestBar = 0;
    int looksWithoutBar = 0;
    while (Clock::now() < deadline && isRunning(show) && looksWithoutBar < 5) {
      if (!window) {
        std::vector<Window> windows = windowsOfProcess(display, show.pid);
        if (!windows.empty()) window = windows[0];
      }
      int reach = barReach(grabScreen(display, 1280, 720));
      longestBar = std::max(longestBar, reach);
      looksWithoutBar = longestBar >= nearlyFull && reach == 0 ? looksWithoutBar + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window && looksWithoutBar == 5) return window;
    ADD_FAILURE() << (!window                    ? "no window of the player appeared"
                      : longestBar >= nearlyFull ? "loading never ended"
                      : longestBar > 0           ? "the loading bar never grew past nine tenths"
                                                 : "the loading bar never showed")
                  << " (the bar reached x " << longestBar << "); standard error:\n"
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
