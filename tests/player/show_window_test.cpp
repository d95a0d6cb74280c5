// show_window_test.cpp — the player's window, keys and closing, seen from the X display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/show_display.h"

// After the display helper, which brings Xlib in after gtest.
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace {

// Escape or closing, answered by the next message pump of the loading screen; a load step can
// hold it for seconds on a busy machine, and loading alone lasts far longer than this.
constexpr int promptMs = 30000;

class ShowWindowTest : public ShowDisplayTest {
 protected:
  // The viewable windows of the player's process.
  std::vector<Window> showWindows() { return windowsOfProcess(display, show.pid); }

  // Starts the player and waits until its window is on the screen.
  Window startAndWaitForWindow() {
    show = startShow();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(showStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline && isRunning(show)) {
      std::vector<Window> windows = showWindows();
      if (!windows.empty()) return windows[0];
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no window of the player appeared; its standard error:\n" << standardError(show);
    return 0;
  }

  void expectStillRunningFor(int milliseconds) {
    EXPECT_EQ(waitForExit(show, milliseconds), std::nullopt) << "the player ended; its standard error:\n"
                                                             << standardError(show);
  }

  void expectExitWithin(int milliseconds, int exitCode) {
    std::optional<int> code = waitForExit(show, milliseconds);
    ASSERT_TRUE(code.has_value()) << "the player still runs after " << milliseconds << " ms";
    EXPECT_EQ(*code, exitCode) << "standard error:\n" << standardError(show);
  }
};

TEST_F(ShowWindowTest, OpensOneFullScreenWindowTitledWatchedBestInFullqz) {
  Window window = startAndWaitForWindow();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the full-screen switch settle
  EXPECT_EQ(showWindows().size(), 1u);

  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display, window, &name));
  EXPECT_STREQ(name, showWindowTitle);
  XFree(name);

  XClassHint classHint = {};
  ASSERT_TRUE(XGetClassHint(display, window, &classHint));
  EXPECT_STREQ(classHint.res_name, showWindowTitle);
  EXPECT_STREQ(classHint.res_class, showWindowTitle);
  XFree(classHint.res_name);
  XFree(classHint.res_class);

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  XWindowAttributes rootAttributes;
  ASSERT_TRUE(XGetWindowAttributes(display, root, &rootAttributes));
  int x = -1, y = -1;
  Window child;
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(attributes.width, rootAttributes.width) << "the window covers the screen";
  EXPECT_EQ(attributes.height, rootAttributes.height) << "the window covers the screen";
  EXPECT_EQ(attributes.width, 1280);
  EXPECT_EQ(attributes.height, 720);
  EXPECT_GE(attributes.depth, 24);
  EXPECT_TRUE(isRunning(show));
}

TEST_F(ShowWindowTest, CursorIsHiddenOverTheWindow) {
  Window window = startAndWaitForWindow();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  XWarpPointer(display, None, window, 0, 0, 0, 0, 200, 100);
  XSync(display, False);
  int eventBase = 0, errorBase = 0;
  ASSERT_TRUE(XFixesQueryExtension(display, &eventBase, &errorBase)) << "the X server lacks XFIXES";
  XFixesCursorImage* cursor = XFixesGetCursorImage(display);
  ASSERT_NE(cursor, nullptr);
  int visiblePixels = 0;
  for (int i = 0; i < cursor->width * cursor->height; ++i) {
    if ((cursor->pixels[i] >> 24) & 0xFF) visiblePixels += 1;
  }
  EXPECT_EQ(visiblePixels, 0) << "a " << cursor->width << "x" << cursor->height << " cursor shows";
  XFree(cursor);
}

TEST_F(ShowWindowTest, EscapeEndsThePlayerPromptlyWithExitCodeZero) {
  Window window = startAndWaitForWindow();
  ASSERT_NE(window, 0u);
  sendKey(display, window, XK_Escape, true);
  expectExitWithin(promptMs, 0);
  EXPECT_EQ(errorsBesidesMissingMusic(show), "");
}

TEST_F(ShowWindowTest, OtherKeysAndKeyReleasesDoNothing) {
  Window window = startAndWaitForWindow();
  ASSERT_NE(window, 0u);
  for (KeySym key : {XK_a, XK_space, XK_Return, XK_q, XK_F4}) {
    sendKey(display, window, key, true);
    sendKey(display, window, key, false);
  }
  sendKey(display, window, XK_Escape, false);  // a release of Escape is a release like any other
  expectStillRunningFor(1500);
  EXPECT_EQ(showWindows().size(), 1u);
  sendKey(display, window, XK_Escape, true);
  expectExitWithin(promptMs, 0);
}

// The keyboard as a user types on it: the X test extension, delivered to the focused window.
TEST_F(ShowWindowTest, EscapeFromTheKeyboardEndsThePlayer) {
  Window window = startAndWaitForWindow();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XFlush(display);
  ASSERT_EQ(std::system("xdotool key a"), 0) << "xdotool is installed by scripts/setup.sh";
  expectStillRunningFor(1000);
  ASSERT_EQ(std::system("xdotool keydown Escape"), 0);
  expectExitWithin(promptMs, 0);
  std::system("xdotool keyup Escape");
}

TEST_F(ShowWindowTest, ClosingTheWindowEndsThePlayerAtOnceWithExitCodeZero) {
  Window window = startAndWaitForWindow();
  ASSERT_NE(window, 0u);
  sendDeleteWindow(display, window);
  expectExitWithin(promptMs, 0);
}

// xdotool windowclose, or a window manager killing the window: it is destroyed under the
// player's feet.
TEST_F(ShowWindowTest, DestroyingTheWindowEndsThePlayerAtOnceWithExitCodeZero) {
  Window window = startAndWaitForWindow();
  ASSERT_NE(window, 0u);
  XDestroyWindow(display, window);
  XFlush(display);
  expectExitWithin(promptMs, 0);
}

}  // namespace
