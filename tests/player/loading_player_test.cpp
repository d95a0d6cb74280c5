// loading_player_test.cpp — the player's first loading frames as they reach the screen, and
// Escape while it loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "tests/player/show_display.h"

// After the display helper, which brings Xlib in after gtest.
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the player on the X display and judges it by the pixels it puts there. Each test starts the
// process and polls, reducing a grab of the whole screen to a few flags, until the awaited state
// shows, the deadline passes or the player ends. The process is kept in the fixture's show, which
// the base class's teardown stops however the test leaves.
constexpr int screenWidth = 1280, screenHeight = 720;

// What one look at the screen shows.
struct Look {
  bool black = false;         // every pixel
  bool firstSegment = false;  // segment 0 of the bar lit (x 244-250, y 356)
  bool lastSegment = false;   // segment 114 lit (x 1042-1056), which the bar never shows
};

class LoadingPlayerTest : public ShowDisplayTest {
 protected:
  Look look() {
    Look result;
    ScreenGrab screen = grabScreen(display, screenWidth, screenHeight);
    // std::all_of is true for an empty range, so without this return a failed grab would count as
    // a black screen.
    if (screen.pixels.empty()) return result;
    // Pixels are 0xRRGGBB, so the shift leaves red as 0-255: 0xC80000 gives 200, which passes the
    // threshold of 150.
    auto red = [&](int x, int y) { return screen.at(x, y) >> 16; };
    result.black = std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint32_t p) { return p == 0; });
    result.firstSegment = red(247, 356) > 150;
    result.lastSegment = red(1050, 356) > 150;
    return result;
  }

  void sendEscape() {
    Window window = windowTitled(display, showWindowTitle);
    ASSERT_NE(window, 0u) << "the player's window was not found";
    sendKey(display, window, XK_Escape, true);
  }
};

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST_F(LoadingPlayerTest, FirstLoadingFrameIsBlackThenTheEmptyBarShows) {
  show = startShow();
  auto deadline = Clock::now() + std::chrono::milliseconds(showStartTimeoutMs);
  std::optional<Clock::time_point> firstBlack;
  Look bar;
  while (Clock::now() < deadline && isRunning(show)) {
    Look now = look();
    // Only the first black look sets the time; later ones would shorten the measured span.
    if (now.black && !firstBlack) firstBlack = Clock::now();
    if (now.firstSegment) {
      bar = now;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(isRunning(show)) << "the player ended; its standard error:\n" << standardError(show);
  ASSERT_TRUE(firstBlack.has_value()) << "the screen never showed all black before the bar";
  ASSERT_TRUE(bar.firstSegment) << "the bar never showed";
  // The span starts when a poll first notices black, which may be a little late, hence 0.9 and not
  // 1.
  EXPECT_GE(secondsSince(*firstBlack), 0.9) << "the black first frame stays up for a second";
  EXPECT_FALSE(bar.lastSegment) << "the bar is never shown full";
}

TEST_F(LoadingPlayerTest, EscapeDuringTheBlackSecondEndsThePlayerBeforeTheBarWithCodeZero) {
  show = startShow();
  auto deadline = Clock::now() + std::chrono::milliseconds(showStartTimeoutMs);
  bool sent = false;
  while (Clock::now() < deadline && isRunning(show) && !sent) {
    // The whole screen can be black before the window exists, so the key waits for the title too.
    if (look().black && windowTitled(display, showWindowTitle) != 0) {
      sendEscape();
      sent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(sent) << "the black first frame never showed; standard error:\n" << standardError(show);
  bool barShown = false;
  std::optional<int> code;
  // The loop below tests the optional, not the code inside it, so an exit with 0 ends it as well.
  auto exitDeadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < exitDeadline && !(code = waitForExit(show, 20))) barShown |= look().firstSegment;
  ASSERT_TRUE(code.has_value()) << "the player still runs 10 s after Escape";
  EXPECT_EQ(*code, 0) << "standard error:\n" << standardError(show);
  EXPECT_FALSE(barShown)
      << "the quit is taken by the first frame's message pump, before any progress picture";
  EXPECT_EQ(errorsBesidesMissingMusic(show), "");
}

}  // namespace
