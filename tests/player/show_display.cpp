// show_display.cpp — finding the player's window over X, sending it keys and grabbing the screen.
#include "tests/player/show_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <bit>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

// Gives the player tests their X connection and the means to find windows, send them events and
// read the screen. Both searches walk the window tree from the root through one recursive
// collector and differ only in the test they pass it. A window may vanish between being listed and
// being asked about, so this handler swallows the error and the failed call's return value tells
// the caller instead.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

void collectWindows(Display* display, Window window, const std::function<bool(Window)>& match,
                    std::vector<Window>& found) {
  if (match(window)) found.push_back(window);
  Window rootReturn, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  // A window that has gone by now ends only its own branch; the rest of the walk continues.
  if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) collectWindows(display, children[i], match, found);
  if (children) XFree(children);
}

std::vector<Window> windowsWhere(Display* display, const std::function<bool(Window)>& match) {
  std::vector<Window> found;
  collectWindows(display, DefaultRootWindow(display), match, found);
  return found;
}

unsigned long windowPid(Display* display, Window window) {
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  // Xlib hands back format 32 data as an array of longs, even where a long has 64 bits, hence the
  // cast to unsigned long below.
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count == 1) {
    pid = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

// One channel of a pixel value as 0-255, whatever the visual's mask.
uint32_t channel(unsigned long pixel, unsigned long mask) {
  // A zero mask would make the shift as wide as the type and the divisor zero.
  if (mask == 0) return 0;
  // Scales by the channel's own maximum: with mask 0xF800, pixel 0x8000 gives value 16 and top 31,
  // so 16 * 255 / 31 = 131.
  unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  unsigned long top = mask >> std::countr_zero(mask);
  return static_cast<uint32_t>(value * 255 / top);
}

// The display, tried again for a while: under a full parallel test run the one private server
// serves every test's clients and has been seen to turn a connection away now and then.
Display* openDisplayPatiently() {
  // Forty tries with 250 ms after each give up after about 10 s.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return nullptr;
}

}  // namespace

void ShowDisplayTest::SetUp() {
  display = openDisplayPatiently();
  ASSERT_NE(display, nullptr) << "these tests need an X display (scripts/with_display.sh)";
  // Xlib's default handler would end the whole test process on the first such error.
  XSetErrorHandler(ignoreXErrors);
  root = DefaultRootWindow(display);
}

void ShowDisplayTest::TearDown() {
  stopShow(show);
  // GoogleTest runs TearDown even after a fatal failure in SetUp, so the display can still be null
  // here.
  if (display) XCloseDisplay(display);
}

std::vector<Window> windowsOfProcess(Display* display, pid_t pid) {
  // windowPid returns 0 for a window without the property, so a pid of 0 would match all of those.
  if (pid <= 0) return {};
  return windowsWhere(display, [&](Window window) {
    XWindowAttributes attributes;
    return windowPid(display, window) == static_cast<unsigned long>(pid) &&
           XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  });
}

Window windowTitled(Display* display, const char* title) {
  std::vector<Window> found = windowsWhere(display, [&](Window window) {
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return false;
    bool match = std::string(name) == title;
    XFree(name);
    return match;
  });
  return found.empty() ? 0 : found[0];
}

void sendKey(Display* display, Window window, KeySym key, bool press) {
  XKeyEvent event = {};
  event.type = press ? KeyPress : KeyRelease;
  event.display = display;
  event.window = window;
  event.root = DefaultRootWindow(display);
  event.subwindow = None;
  event.time = CurrentTime;
  event.same_screen = True;
  event.keycode = XKeysymToKeycode(display, key);
  // With propagation on, the event climbs to an ancestor if no client selected keys on this
  // window.
  XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
  // Xlib buffers requests; without the flush the event could wait here while the test only sleeps.
  XFlush(display);
}

void sendDeleteWindow(Display* display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask makes the server deliver to the client that created the window, whatever
  // events it selected.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

ScreenGrab grabScreen(Display* display, int width, int height) {
  ScreenGrab grab;
  // An area reaching past the root window is an X error, which ends as a null image and so an
  // empty grab.
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return grab;
  grab.width = width;
  grab.height = height;
  grab.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      grab.pixels[static_cast<size_t>(y) * width + x] = channel(pixel, image->red_mask) << 16 |
                                                        channel(pixel, image->green_mask) << 8 |
                                                        channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return grab;
}
