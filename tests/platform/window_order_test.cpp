// window_order_test.cpp — the full-screen window stays hidden until its GL context exists, and
// a window another client destroys before that ends in the destroy message, not a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

// Standard error of the child, sent to a file that errorsWritten reads back.
FILE* captureErrors() {
  FILE* errors = std::tmpfile();
  if (!errors || dup2(fileno(errors), STDERR_FILENO) < 0) std::_Exit(8);
  return errors;
}
std::string errorsWritten(FILE* errors) {
  char text[1024] = {};
  std::fseek(errors, 0, SEEK_SET);
  size_t length = std::fread(text, 1, sizeof text - 1, errors);
  return std::string(text, length);
}

// A window destroyed while a configure event of it still waits: SDL asks the server about the
// dead window's parent and then about whatever its failed query left, which is no window of
// ours. Neither error is worth a line; the destroy is an orderly end.
TEST_F(WindowOrderTest, AWindowDestroyedWithItsEventsQueuedEndsWithTheDestroyMessageAndNoErrorLine) {
  EXPECT_EXIT(
      {
        FILE* errors = captureErrors();
        OtherClient other;
        Made made = makeWindow(other);
        PlatformWindow* window = made.window;
        Window x = made.x;
        if (!platformCreateGlContext(platformGetDeviceContext(window))) std::_Exit(12);
        platformShowWindow(window);
        // Moved and restacked by another client, as a window manager does, then destroyed
        // before the player looks at its events.
        XMoveWindow(other.display, x, 1, 1);
        XRaiseWindow(other.display, x);
        XSync(other.display, False);
        XDestroyWindow(other.display, x);
        XSync(other.display, False);
        auto destroyed = [] {
          for (uint32_t kind : received)
            if (kind == static_cast<uint32_t>(platformMessageDestroy)) return true;
          return false;
        };
        PlatformMessage message = {};
        for (int i = 0; i < 200 && !destroyed(); ++i) {
          while (platformPeekMessage(&message)) platformDispatchMessage(message);
          platformSleep(10);
        }
        if (!destroyed()) std::_Exit(13);
        std::_Exit(errorsWritten(errors).empty() ? 0 : 14);
      },
      testing::ExitedWithCode(0), "");
}

// X errors that are not the destroy stay one line each: a bad window before the destroy, and
// an error of another kind after it. The handler serves every connection of the process.
TEST_F(WindowOrderTest, OtherXErrorsAreOneLineEachBeforeAndAfterTheDestroy) {
  EXPECT_EXIT(
      {
        FILE* errors = captureErrors();
        OtherClient other;
        Made made = makeWindow(other);
        Window x = made.x;
        XWindowAttributes attributes;
        XGetWindowAttributes(other.display, x + 0x1234, &attributes);
        XDestroyWindow(other.display, x);
        XSync(other.display, False);
        XGetWindowAttributes(other.display, x, &attributes);  // the destroy itself: no line
        XFreePixmap(other.display, x + 0x1234);               // BadPixmap
        XSync(other.display, False);
        std::string text = errorsWritten(errors);
        bool badWindow = text.find("X error: BadWindow") != std::string::npos;
        bool badPixmap = text.find("X error: BadPixmap") != std::string::npos;
        size_t lines = 0;
        for (char c : text) lines += c == '\n';
        std::_Exit(badWindow && badPixmap && lines == 2 ? 0 : 14);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
