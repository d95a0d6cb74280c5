// loading_player_test.cpp — the player's first loading frames as they reach the screen, and
// Escape while it loads.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

// After gtest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/shell/spine/show_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the player as a separate process and watches it from outside through the X server. look
// takes a picture of the root window and reduces it to three flags, while findWindow and
// sendEscape reach the player's window to press a key. Both tests start the show, poll the screen
// about every 20 ms until a deadline, and then judge the timing or the exit code. The screen must
// be at least 1280 by 720 for the picture to be taken.
constexpr int screenWidth = 1280, screenHeight = 720;
constexpr int startTimeoutMs = 60000;  // start-up under the sanitizers and a software renderer

// Xlib's default handler ends the process on an error. Here a window may vanish between being
// listed and being asked for its name, which must not stop the test.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// What one look at the screen shows.
struct Look {
  bool black = false;         // every pixel
  bool firstSegment = false;  // segment 0 of the bar lit (x 244-250, y 356)
  bool lastSegment = false;   // segment 114 lit (x 1042-1056), which the bar never shows
};

class LoadingPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "these tests need an X display (scripts/with_display.sh)";
    XSetErrorHandler(ignoreXErrors);
    root = DefaultRootWindow(display);
  }
  void TearDown() override {
    // This also runs after a failed assertion, even one in SetUp, so the player is stopped on
    // those paths too and display may still be null.
    stopShow(show);
    if (display) XCloseDisplay(display);
  }

  Look look() {
    Look result;
    XImage* image = XGetImage(display, root, 0, 0, screenWidth, screenHeight, AllPlanes, ZPixmap);
    // With no picture all flags stay false, which the polling loops treat as nothing seen yet, and
    // they look again.
    if (!image) return result;
    // Expects red in bits 16 to 23 of the pixel: 0xBFBFBF gives 0xBF, or 191.
    auto red = [&](int x, int y) { return (XGetPixel(image, x, y) & image->red_mask) >> 16; };
    result.black = true;
    for (int y = 0; y < screenHeight && result.black; ++y)
      for (int x = 0; x < screenWidth; ++x)
        if (XGetPixel(image, x, y) != 0) {
          result.black = false;
          break;
        }
    // Segment 0 has a brightness of about 191 (0.75 of 255), so 150 tells it clearly from black.
    result.firstSegment = red(247, 356) > 150;
    result.lastSegment = red(1050, 356) > 150;
    XDestroyImage(image);
    return result;
  }

  // Searches the window tree depth first, because a window manager may have put the player's
  // window inside a frame of its own. Returns 0 if no title matches.
  Window findWindow(Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      bool match = std::string(name) == "watched best in FULLQZ";
      XFree(name);
      if (match) return window;
    }
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) found = findWindow(children[i]);
      if (children) XFree(children);
    }
    return found;
  }

  void sendEscape() {
    Window window = findWindow(root);
    ASSERT_NE(window, 0u) << "the player's window was not found";
    XKeyEvent event = {};
    event.type = KeyPress;
    event.display = display;
    event.window = window;
    event.root = root;
    event.time = CurrentTime;
    event.same_screen = True;
    // Key codes depend on the server's keyboard mapping, so the code is looked up from the key
    // symbol.
    event.keycode = XKeysymToKeycode(display, XK_Escape);
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    // Without the flush the event could wait in the client's buffer while the test sleeps.
    XFlush(display);
  }

  Display* display = nullptr;
  Window root = 0;
  ShowProcess show;
};

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST_F(LoadingPlayerTest, FirstLoadingFrameIsBlackThenTheEmptyBarShows) {
  show = startShow();
  auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
  std::optional<Clock::time_point> firstBlack;
  Look bar;
  while (Clock::now() < deadline && isRunning(show)) {
    Look now = look();
    // Only the first black look is kept, so that the time measured below spans the whole black
    // frame.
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
  // The limit is below a full second because black is noticed only at the next look, some time
  // after it appeared.
  EXPECT_GE(secondsSince(*firstBlack), 0.9) << "the black first frame stays up for a second";
  EXPECT_FALSE(bar.lastSegment) << "the bar is never shown full";
}

TEST_F(LoadingPlayerTest, EscapeDuringTheBlackSecondEndsThePlayerBeforeTheBarWithCodeZero) {
  show = startShow();
  auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
  bool sent = false;
  while (Clock::now() < deadline && isRunning(show) && !sent) {
    // An empty screen may be black as well, so the window must exist before Escape is sent.
    if (look().black && findWindow(root) != 0) {
      sendEscape();
      sent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(sent) << "the black first frame never showed; standard error:\n" << standardError(show);
  // Once true this stays true, so a bar seen in a single look is enough to fail the test.
  bool barShown = false;
  std::optional<int> code;
  auto exitDeadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < exitDeadline && !(code = waitForExit(show, 20))) barShown |= look().firstSegment;
  ASSERT_TRUE(code.has_value()) << "the player still runs 10 s after Escape";
  EXPECT_EQ(*code, 0) << "standard error:\n" << standardError(show);
  EXPECT_FALSE(barShown)
      << "the quit is taken by the first frame's message pump, before any progress picture";
  EXPECT_EQ(standardError(show), "");
}

}  // namespace
