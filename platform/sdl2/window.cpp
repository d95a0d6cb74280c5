// window.cpp — the SDL2 backend's window, display mode, GL context and message queue.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/egl/offscreen.h"
#include "platform/platform.h"
#include "platform/sdl2/backend.h"

struct PlatformDeviceContext {
  SDL_Window* window;
  SDL_GLContext context;
  OffscreenSurface* offscreen;  // set instead of window for an off-screen surface
};

struct PlatformWindow {
  SDL_Window* window;
  Window xWindow;     // 0 where SDL does not run on X11
  Display* xDisplay;  // SDL's own connection; null where SDL does not run on X11
  PlatformDeviceContext deviceContext;
};

namespace {

struct DisplayModeRequest {
  int width;
  int height;
  int bitsPerPixel;
};

PlatformWindowProc registeredWindowProc = nullptr;
DisplayModeRequest displayModeRequest = {};
bool quitPosted = false;
PlatformWindow* mainWindow = nullptr;
bool windowDestroyed = false;  // found out from an X error about the window
bool windowGone = false;       // the window was destroyed under us; stays set until exit
bool modeChanged = false;      // full screen at a display mode of its own
SDL_threadID windowThread = 0;

void writeErrorLine(const char* first, const char* second) {
  platformWriteError(first);
  platformWriteError(second);
  platformWriteError("\n");
}

// A window destroyed by another client (xdotool windowclose, a window manager's kill)
// leaves requests of ours in flight that fail with BadWindow or BadDrawable; Xlib's default
// handler would end the process with code 1. They are the destroy message instead: the next
// peek returns it (an error handler may not talk to the X server, so it only takes note).
// Once it is gone, SDL still handles the events it had queued for it and asks about windows
// named by replies that failed (a configure event's parent, read from a tree query on the dead
// window, is whatever the failed query left): those errors name no window of ours and are the
// same destroy. Every other error, and any error before the destroy, is reported.
int xErrorHandler(Display* display, XErrorEvent* error) {
  bool aboutOurWindow = mainWindow && mainWindow->xWindow && error->resourceid == mainWindow->xWindow;
  bool aboutAWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (aboutOurWindow && aboutAWindow) {
    windowDestroyed = true;
    windowGone = true;
    return 0;
  }
  if (windowGone && aboutAWindow) return 0;
  char text[256];
  XGetErrorText(display, error->error_code, text, sizeof text);
  char line[400];
  std::snprintf(line, sizeof line, "show: X error: %s (request %d, resource 0x%lx)\n", text,
                error->request_code, error->resourceid);
  platformWriteError(line);
  return 0;
}

// The exit hook: a full-screen window that changed the display mode gives the desktop its
// mode back. Only the thread that owns the window may do so; any other exits as it stands.
void restoreDisplayMode() {
  if (!mainWindow || !modeChanged || SDL_ThreadID() != windowThread) return;
  SDL_SetWindowFullscreen(mainWindow->window, 0);
}

bool connectVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Ctrl-C and SIGTERM keep their ordinary meaning instead of becoming a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The one full-screen window stays up when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Only drivers that put a window on a screen: SDL would otherwise fall back to its
  // off-screen driver and play to nobody. An explicit SDL_VIDEODRIVER is respected.
  if (!SDL_getenv("SDL_VIDEODRIVER")) {
    const char* waylandDisplay = SDL_getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, waylandDisplay && *waylandDisplay ? "x11,wayland" : "x11");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL's subsystem bookkeeping is not thread-safe: bring audio up here, on the main thread,
  // so that the playback thread's own start only counts a reference. Without a sound device
  // this fails, and the playback thread's open then fails the same way.
  quietAlsa();
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StopTextInput();  // key messages only; no text-input events
  return true;
}

void setPixelFormatAttributes(const PlatformPixelFormat& format, int depthBits) {
  int colourChannel = format.colourBits >= 24 ? 8 : 5;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colourChannel);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colourChannel);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colourChannel);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
}

// The X visual, and with it the pixel format, is chosen when the window is made; where the
// driver has no visual with the asked depth buffer, the deepest one it has is taken.
SDL_Window* createWithDeepestDepth(const char* title, int width, int height, Uint32 flags,
                                   const PlatformPixelFormat& format) {
  static const int depthChoices[] = {32, 24, 16, 0};
  for (int depthBits : depthChoices) {
    if (depthBits > format.depthBits) continue;
    setPixelFormatAttributes(format, depthBits);
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, flags | SDL_WINDOW_OPENGL);
    if (window) return window;
  }
  return nullptr;
}

PlatformWindow* wrapWindow(SDL_Window* sdlWindow) {
  auto* window = static_cast<PlatformWindow*>(platformHeapAlloc(sizeof(PlatformWindow)));
  if (!window) {
    SDL_DestroyWindow(sdlWindow);
    return nullptr;
  }
  window->window = sdlWindow;
  window->deviceContext.window = sdlWindow;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
    window->xWindow = info.info.x11.window;
    window->xDisplay = info.info.x11.display;
  }
  return window;
}

// Full screen at the remembered display mode where the display has it; otherwise covering
// the desktop at the display's own mode (the letterboxed viewport keeps the picture 16:9).
void enterFullScreen(SDL_Window* window, int width, int height) {
  DisplayModeRequest wanted = displayModeRequest;
  if (wanted.width == 0) wanted = DisplayModeRequest{width, height, 32};
  int display = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode request = {};
  request.w = wanted.width;
  request.h = wanted.height;
  SDL_DisplayMode closest;
  bool haveMode = SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &request, &closest) != nullptr &&
                  closest.w == wanted.width && closest.h == wanted.height;
  if (haveMode && SDL_SetWindowDisplayMode(window, &closest) == 0 &&
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0) {
    modeChanged = true;
    return;
  }
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// True when another client has destroyed the window. SDL would make a context on it anyway and
// crash reading the dead window's visual. The round trip also brings the errors of requests
// still in flight to the handler first.
bool windowIsGone(PlatformWindow* window) {
  if (!window->xWindow || !window->xDisplay) return false;
  XSync(window->xDisplay, False);
  XWindowAttributes attributes;
  return windowDestroyed || XGetWindowAttributes(window->xDisplay, window->xWindow, &attributes) == 0 ||
         windowDestroyed;
}

// SDL's key codes of the keys platform.h names, one row per key.
struct KeyRow {
  SDL_Keycode sdl;
  PlatformKey key;
};
// clang-format off
constexpr KeyRow keyRows[] = {
    {SDLK_ESCAPE,       platformKeyEscape},
    {SDLK_SPACE,        platformKeySpace},
    {SDLK_PAGEUP,       platformKeyPageUp},
    {SDLK_PAGEDOWN,     platformKeyPageDown},
    {SDLK_HOME,         platformKeyHome},
    {SDLK_LEFT,         platformKeyLeft},
    {SDLK_RIGHT,        platformKeyRight},
    {SDLK_1,            platformKey1},
    {SDLK_2,            platformKey2},
    {SDLK_3,            platformKey3},
    {SDLK_4,            platformKey4},
    {SDLK_l,            platformKeyL},
    {SDLK_F5,           platformKeyF5},
    {SDLK_LEFTBRACKET,  platformKeyLeftBracket},
    {SDLK_RIGHTBRACKET, platformKeyRightBracket},
};
// clang-format on

uint32_t keyOf(SDL_Keycode code) {
  for (const KeyRow& row : keyRows)
    if (row.sdl == code) return row.key;
  return platformKeyOther;
}

PlatformMessage translate(const SDL_Event& event) {
  PlatformMessage message = {platformMessageOther, platformKeyOther};
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      message.kind = event.type == SDL_KEYDOWN ? platformMessageKeyDown : platformMessageKeyUp;
      message.key = keyOf(event.key.keysym.sym);
      message.modifiers = (event.key.keysym.mod & KMOD_SHIFT) ? platformModifierShift : 0;
      break;
    case SDL_WINDOWEVENT:
      // Closing the window (the window manager's close, WM_DELETE_WINDOW) destroys it.
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) message.kind = platformMessageDestroy;
      break;
    case SDL_QUIT:  // the last window was closed
      message.kind = platformMessageDestroy;
      break;
    case SDL_SYSWMEVENT:
      if (event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && mainWindow && x.xdestroywindow.window == mainWindow->xWindow) {
          windowGone = true;
          message.kind = platformMessageDestroy;
        }
      }
      break;
    default:
      break;
  }
  return message;
}

// The process's one window, hidden, and watched for a destroy by another client.
PlatformWindow* createMainWindow(const char* className, const char* title, int width, int height,
                                 const PlatformPixelFormat& format) {
  if (!className || !registeredWindowProc || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  SDL_Window* sdlWindow = createWithDeepestDepth(title, width, height, SDL_WINDOW_HIDDEN, format);
  if (!sdlWindow) return nullptr;
  PlatformWindow* window = wrapWindow(sdlWindow);
  if (!window) return nullptr;
  mainWindow = window;
  windowThread = SDL_ThreadID();
  XSetErrorHandler(xErrorHandler);
  return window;
}

}  // namespace

bool platformRegisterWindowClass(const char* className, PlatformWindowProc windowProc) {
  if (!className || !windowProc) return false;
  // The X window class (WM_CLASS) is read from here when the video subsystem starts.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", className, 1);
  SDL_SetHint(SDL_HINT_APP_NAME, className);
  if (!connectVideo()) {
    const char* display = SDL_getenv("DISPLAY");
    if (!display || !*display) {
      writeErrorLine("show: cannot show a window: no X display (DISPLAY is not set). ",
                     "Run it from a desktop session or under Xvfb (scripts/with_display.sh).");
    } else {
      char line[512];
      std::snprintf(line, sizeof line,
                    "show: cannot show a window: the X display \"%s\" could not be opened (%s).", display,
                    SDL_GetError());
      writeErrorLine(line, " Is an X server running there? scripts/with_display.sh starts Xvfb.");
    }
    platformExitProcess(1);
  }
  registeredWindowProc = windowProc;
  return true;
}

void platformChangeDisplayMode(int width, int height, int bitsPerPixel) {
  // X cannot change the depth of a running display; the width and height are applied when
  // the full-screen window is made.
  displayModeRequest = DisplayModeRequest{width, height, bitsPerPixel};
}

PlatformWindow* platformCreateWindow(const char* className, const char* title, int width, int height,
                                     const PlatformPixelFormat& format) {
  PlatformWindow* window = createMainWindow(className, title, width, height, format);
  if (!window) return nullptr;
  backendExitHook = restoreDisplayMode;
  // Hidden until platformShowWindow: a client that sees the window may destroy it, and that
  // must not happen before its context exists.
  enterFullScreen(window->window, width, height);
  return window;
}

PlatformWindow* platformCreateDesktopWindow(const char* className, const char* title, int width, int height,
                                            const PlatformPixelFormat& format) {
  return createMainWindow(className, title, width, height, format);
}

PlatformWindow* platformCreateHiddenWindow(int width, int height, const PlatformPixelFormat& format,
                                           char* error, size_t errorBytes) {
  SDL_Window* sdlWindow = nullptr;
  if (!connectVideo()) {
    std::snprintf(error, errorBytes, "the X display could not be opened: %s", SDL_GetError());
  } else if (!(sdlWindow = createWithDeepestDepth("show test", width, height, SDL_WINDOW_HIDDEN, format))) {
    std::snprintf(error, errorBytes, "no window with an OpenGL visual: %s", SDL_GetError());
  }
  if (!sdlWindow) return nullptr;
  PlatformWindow* window = wrapWindow(sdlWindow);
  if (!window) std::snprintf(error, errorBytes, "no memory for the window");
  return window;
}

PlatformWindow* platformCreateOffscreenWindow(int width, int height, const PlatformPixelFormat& format,
                                              char* error, size_t errorBytes) {
  OffscreenSurface* offscreen = offscreenCreateSurface(width, height, format, error, errorBytes);
  if (!offscreen) return nullptr;
  auto* window = static_cast<PlatformWindow*>(platformHeapAlloc(sizeof(PlatformWindow)));
  if (!window) return nullptr;
  window->deviceContext.offscreen = offscreen;
  return window;
}

void platformShowCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

PlatformDeviceContext* platformGetDeviceContext(PlatformWindow* window) {
  return window ? &window->deviceContext : nullptr;
}

bool platformDescribePixelFormat(PlatformDeviceContext* deviceContext, PlatformPixelFormat* format) {
  if (!deviceContext || !format) return false;
  if (deviceContext->offscreen) return offscreenDescribePixelFormat(deviceContext->offscreen, format);
  if (!deviceContext->context) return false;
  // Asked of the current context itself: SDL asks for the stencil attachment of a framebuffer that
  // has none, which is a GL error (GL_INVALID_OPERATION) on Mesa.
  GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
  GLboolean doubleBuffer = GL_FALSE;
  glGetIntegerv(GL_RED_BITS, &red);
  glGetIntegerv(GL_GREEN_BITS, &green);
  glGetIntegerv(GL_BLUE_BITS, &blue);
  glGetIntegerv(GL_ALPHA_BITS, &alpha);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
  *format = PlatformPixelFormat{red + green + blue + alpha, alpha, depth, stencil, doubleBuffer == GL_TRUE};
  return true;
}

bool platformCreateGlContext(PlatformDeviceContext* deviceContext) {
  if (!deviceContext) return false;
  if (deviceContext->offscreen) return offscreenCreateContext(deviceContext->offscreen);
  if (mainWindow && deviceContext == &mainWindow->deviceContext && windowIsGone(mainWindow)) {
    // The destroy message, handled as at any other time (the player's procedure ends it).
    windowDestroyed = false;
    if (registeredWindowProc) registeredWindowProc(PlatformMessage{platformMessageDestroy, platformKeyOther});
    return false;
  }
  // A 4.3 compatibility profile offers the fixed-function calls next to the 4.3 entry points.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GLContext context = SDL_GL_CreateContext(deviceContext->window);
  if (!context) {
    // The legacy context that wglCreateContext gives: whatever version the driver has. The
    // function table then finds out whether it is enough.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    context = SDL_GL_CreateContext(deviceContext->window);
  }
  if (!context) return false;
  deviceContext->context = context;
  return SDL_GL_MakeCurrent(deviceContext->window, context) == 0;
}

void platformShowWindow(PlatformWindow* window) {
  if (!window || !window->window) return;
  SDL_ShowWindow(window->window);
  SDL_RaiseWindow(window->window);
}

bool platformPeekMessage(PlatformMessage* message) {
  if (windowDestroyed) {
    windowDestroyed = false;
    *message = PlatformMessage{platformMessageDestroy, platformKeyOther};
    return true;
  }
  SDL_Event event;
  if (SDL_PollEvent(&event)) {
    *message = translate(event);
    return true;
  }
  if (quitPosted) {
    quitPosted = false;
    *message = PlatformMessage{platformMessageQuit, platformKeyOther};
    return true;
  }
  return false;
}

void platformDispatchMessage(const PlatformMessage& message) {
  if (message.kind == platformMessageQuit || !registeredWindowProc) return;
  registeredWindowProc(message);
}

void platformPostQuitMessage(int) { quitPosted = true; }

void platformSwapBuffers(PlatformDeviceContext* deviceContext) {
  if (!deviceContext) return;
  if (deviceContext->offscreen) return offscreenSwapBuffers(deviceContext->offscreen);
  SDL_GL_SwapWindow(deviceContext->window);
}

bool platformSetSwapInterval(int interval) {
  if (offscreenContextCurrent()) return offscreenSetSwapInterval(interval);
  if (SDL_GL_SetSwapInterval(interval) == 0) return true;
  return interval == -1 && SDL_GL_SetSwapInterval(1) == 0;
}

void* platformGetProcAddress(const char* name) {
  if (offscreenContextCurrent()) return offscreenGetProcAddress(name);
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;  // no context can be current
  return SDL_GL_GetProcAddress(name);
}
