// window_order_test.cpp — the full-screen window stays hidden until its GL context exists, and
// a window another client destroys before that ends in the destroy message, not a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

// After gtest: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Unique to the process, so that tests running at once on one display find their own window.
std::string className() { return "window order test " + std::to_string(getpid()); }
const PlatformPixelFormat pixelFormat = {32, 8, 32, 0, true};

std::vector<uint32_t> received;  // what the window procedure was given

void recordMessage(const PlatformMessage& message) { received.push_back(message.kind); }

// A second client of the display, as a window manager or xdotool would be.
class OtherClient {
 public:
  OtherClient() : display(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display) XCloseDisplay(display);
  }

  // The window of the given class among the root's children, mapped or not.
  Window find(const char* wantedClass) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      XClassHint hint = {};
      if (XGetClassHint(display, children[i], &hint)) {
        if (hint.res_class && std::string(hint.res_class) == wantedClass) found = children[i];
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
    }
    XFree(children);
    return found;
  }

  bool viewable(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  }

  Display* display;
};

// Each case runs in a fresh child process, which alone talks to the display: the platform
// keeps one full-screen window per process.
class WindowOrderTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// In the child: connects both clients, makes the full-screen window and finds it as the other
// client sees it. Exit codes 8-11 say which of these failed.
struct Made {
  PlatformWindow* window;
  Window x;
};
Made makeWindow(OtherClient& other) {
  if (!other.display) std::_Exit(8);
  if (!platformRegisterWindowClass(className().c_str(), recordMessage)) std::_Exit(9);
  PlatformWindow* window = platformCreateWindow(className().c_str(), "order", 320, 180, pixelFormat);
  if (!window) std::_Exit(10);
  XSync(other.display, False);
  Window x = other.find(className().c_str());
  if (!x) std::_Exit(11);
  return {window, x};
}

TEST_F(WindowOrderTest, TheWindowIsHiddenUntilItIsShownAfterItsContextExists) {
  EXPECT_EXIT(
      {
        OtherClient other;
        Made made = makeWindow(other);
        PlatformWindow* window = made.window;
        Window x = made.x;
        if (other.viewable(x)) std::_Exit(12);
        if (!platformCreateGlContext(platformGetDeviceContext(window))) std::_Exit(13);
        XSync(other.display, False);
        if (other.viewable(x)) std::_Exit(14);
        platformShowWindow(window);
        for (int i = 0; i < 200 && !other.viewable(x); ++i) platformSleep(10);
        std::_Exit(other.viewable(x) ? 0 : 15);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(WindowOrderTest, AWindowDestroyedBeforeItsContextGivesTheDestroyMessageAndNoContext) {
  EXPECT_EXIT(
      {
        OtherClient other;
        Made made = makeWindow(other);
        PlatformWindow* window = made.window;
        Window x = made.x;
        XDestroyWindow(other.display, x);
        XSync(other.display, False);
        if (platformCreateGlContext(platformGetDeviceContext(window))) std::_Exit(12);
        if (received.size() != 1 || received[0] != static_cast<uint32_t>(platformMessageDestroy))
          std::_Exit(13);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
