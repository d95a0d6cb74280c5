// desktop_window_test.cpp — the tools' desktop window: its size and title, and the keys it
// reports with the Shift state, as X delivers them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/player/show_display.h"

// After the display helper, which brings Xlib in after gtest.
#include <X11/keysym.h>

namespace {

// Opens a window through the platform layer and watches it from outside through Xlib, on the
// fixture's display connection. Key events sent there reach recordingWindowProc only while the
// test pumps messages, so open and awaitKeys keep calling pump until they have what they need or a
// deadline passes. The key-down messages gather in one shared list that open empties, and the key
// test compares that list by position with the order in which it sent the keys.
const char* const windowTitle = "desktop window test";
const PlatformPixelFormat pixelFormat = {32, 8, 24, 0, true};

std::vector<PlatformMessage> received;

void recordingWindowProc(const PlatformMessage& message) {
  // Releases and other messages are dropped, so one press and release adds one entry.
  if (message.kind == platformMessageKeyDown) received.push_back(message);
}

class DesktopWindowTest : public ShowDisplayTest {
 protected:
  // The desktop window shown with its context, and its X window once the server shows it.
  Window open(int width, int height) {
    // The list outlives a test, so keys from an earlier one are removed before the new window
    // exists.
    received.clear();
    EXPECT_TRUE(platformRegisterWindowClass(windowTitle, recordingWindowProc));
    PlatformWindow* window =
        platformCreateDesktopWindow(windowTitle, windowTitle, width, height, pixelFormat);
    EXPECT_NE(window, nullptr);
    // Returns 0 on failure, as at the timeout below, so each test checks the result before using
    // it.
    if (!window) return 0;
    EXPECT_TRUE(platformCreateGlContext(platformGetDeviceContext(window)));
    platformShowWindow(window);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pump();
      if (Window found = windowTitled(display, windowTitle)) {
        // A window can be found by title before it is on screen. IsViewable means that it and its
        // ancestors are mapped.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, found, &attributes) && attributes.map_state == IsViewable)
          return found;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the window never became viewable";
    return 0;
  }

  void pump() {
    // Empties the queue and returns without waiting, so callers sleep between calls.
    PlatformMessage message = {};
    while (platformPeekMessage(&message)) platformDispatchMessage(message);
  }

  // Pumps until count key-down messages have come, or 20 s have passed.
  void awaitKeys(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Running out of time is not reported here; the caller has to check the size of received.
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(DesktopWindowTest, IsAWindowOfItsOwnSizeNotTheScreensWithTheTitleItWasGiven) {
  Window window = open(320, 180);
  ASSERT_NE(window, 0u);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, 320);
  EXPECT_EQ(attributes.height, 180);
}

TEST_F(DesktopWindowTest, ReportsEveryNamedKeyAndWhetherShiftWasHeld) {
  Window window = open(320, 180);
  ASSERT_NE(window, 0u);
  struct Case {
    KeySym sym;
    uint32_t key;
  } cases[] = {
      {XK_Escape, platformKeyEscape},
      {XK_space, platformKeySpace},
      {XK_Prior, platformKeyPageUp},
      {XK_Next, platformKeyPageDown},
      {XK_Home, platformKeyHome},
      {XK_Left, platformKeyLeft},
      {XK_Right, platformKeyRight},
      {XK_1, platformKey1},
      {XK_2, platformKey2},
      {XK_3, platformKey3},
      {XK_4, platformKey4},
      {XK_l, platformKeyL},
      {XK_F5, platformKeyF5},
      {XK_bracketleft, platformKeyLeftBracket},
      {XK_bracketright, platformKeyRightBracket},
      {XK_q, platformKeyOther},
  };
  // Sixteen cases give entries 0 to 15, in the order of the table.
  for (const Case& c : cases) {
    sendKey(display, window, c.sym, true);
    sendKey(display, window, c.sym, false);
  }
  // Shift held around a key, then released before the next.
  sendKey(display, window, XK_Shift_L, true);
  sendKey(display, window, XK_Right, true);
  sendKey(display, window, XK_Right, false);
  sendKey(display, window, XK_Shift_L, false);
  sendKey(display, window, XK_Right, true);
  sendKey(display, window, XK_Right, false);

  // 16 + 3 = 19 entries: Shift at 16, Right with Shift at 17 and Right alone at 18.
  size_t keys = std::size(cases) + 3;  // the Shift key's own press is reported too, as another key
  awaitKeys(keys);
  // awaitKeys may return with too few or too many entries. An exact count is needed before the
  // lookups by index below.
  ASSERT_EQ(received.size(), keys);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(received[i].key, cases[i].key) << "case " << i;
    EXPECT_EQ(received[i].modifiers, 0u) << "case " << i;
  }
  const PlatformMessage& shift = received[std::size(cases)];
  EXPECT_EQ(shift.key, uint32_t(platformKeyOther));
  const PlatformMessage& shifted = received[std::size(cases) + 1];
  EXPECT_EQ(shifted.key, uint32_t(platformKeyRight));
  EXPECT_EQ(shifted.modifiers, platformModifierShift);
  const PlatformMessage& plain = received[std::size(cases) + 2];
  EXPECT_EQ(plain.key, uint32_t(platformKeyRight));
  EXPECT_EQ(plain.modifiers, 0u);
}

}  // namespace
