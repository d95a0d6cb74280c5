// show_display.h — the player's window on the X display, as tests find, drive and look at it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

// After gtest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>

#include "tests/player/show_process.h"

inline const char* const showWindowTitle = "watched best in FULLQZ";
constexpr int showStartTimeoutMs = 60000;  // start-up under the sanitizers and a software renderer

// Tests that run the player on the X display (the test runner provides Xvfb at 1280x720). X
// errors are ignored: the player's window may be gone by the time a request reaches it.
class ShowDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;  // kills a player that still runs

  Display* display = nullptr;
  Window root = 0;
  ShowProcess show;
};

// The viewable windows whose _NET_WM_PID is `pid`, depth first from the root.
std::vector<Window> windowsOfProcess(Display* display, pid_t pid);
// The first window titled `title`, depth first from the root; 0 when there is none.
Window windowTitled(Display* display, const char* title);

// A key event sent to `window` as if the server delivered it.
void sendKey(Display* display, Window window, KeySym key, bool press);
// What a window manager sends when the user closes the window.
void sendDeleteWindow(Display* display, Window window);

// The top-left width x height of the screen as 0xRRGGBB values, row by row; empty when the
// grab fails.
struct ScreenGrab {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
ScreenGrab grabScreen(Display* display, int width, int height);
