// window.cpp — the Win32 backend's window class, display mode, pixel format, WGL context and
// message pump (user32, gdi32, opengl32).
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>

#include "platform/platform.h"

struct PlatformDeviceContext {
  HDC dc;
  HGLRC context;
};

struct PlatformWindow {
  HWND window;
  PlatformDeviceContext deviceContext;
};

namespace {

// wglCreateContextAttribsARB and its attributes (WGL_ARB_create_context, _profile).
using CreateContextAttribsProc = HGLRC(WINAPI*)(HDC dc, HGLRC share, const int* attributes);
using SwapIntervalProc = BOOL(WINAPI*)(int interval);
const int contextMajorVersion = 0x2091;        // WGL_CONTEXT_MAJOR_VERSION_ARB
const int contextMinorVersion = 0x2092;        // WGL_CONTEXT_MINOR_VERSION_ARB
const int contextProfileMask = 0x9126;         // WGL_CONTEXT_PROFILE_MASK_ARB
const int contextCompatibilityProfile = 0x02;  // WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB

const char* const hiddenClassName = "show hidden window";

PlatformWindowProc registeredWindowProc = nullptr;
HINSTANCE instance = nullptr;
DEVMODEA displayMode = {};
bool displayModeChanged = false;
PlatformWindow* mainWindow = nullptr;
MSG peeked = {};  // the message the last peek removed, for the dispatch that follows
bool peekedPending = false;

// The virtual keys platform.h names carry their own number; every other key is platformKeyOther.
uint32_t keyOf(WPARAM virtualKey) {
  static const uint32_t known[] = {
      platformKeyEscape, platformKeySpace, platformKeyPageUp, platformKeyPageDown,    platformKeyHome,
      platformKeyLeft,   platformKeyRight, platformKey1,      platformKey2,           platformKey3,
      platformKey4,      platformKeyL,     platformKeyF5,     platformKeyLeftBracket, platformKeyRightBracket,
  };
  for (uint32_t key : known)
    if (virtualKey == key) return key;
  return platformKeyOther;
}

PlatformMessage keyMessage(UINT message, WPARAM wParam) {
  uint32_t kind = message == WM_KEYDOWN ? platformMessageKeyDown : platformMessageKeyUp;
  uint32_t modifiers = (GetKeyState(VK_SHIFT) & 0x8000) ? platformModifierShift : 0;
  return PlatformMessage{kind, keyOf(wParam), modifiers};
}

// Key messages never reach DefWindowProcA: Escape and every other key are the player's alone.
LRESULT CALLBACK showWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      if (registeredWindowProc)
        registeredWindowProc(PlatformMessage{platformMessageDestroy, platformKeyOther});
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (registeredWindowProc) registeredWindowProc(keyMessage(message, wParam));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

PlatformMessage translate(const MSG& message) {
  switch (message.message) {
    case WM_QUIT:
      return PlatformMessage{platformMessageQuit, platformKeyOther};
    case WM_KEYDOWN:
    case WM_KEYUP:
      return keyMessage(message.message, message.wParam);
    default:
      return PlatformMessage{platformMessageOther, platformKeyOther};
  }
}

PIXELFORMATDESCRIPTOR describeWanted(const PlatformPixelFormat& format) {
  PIXELFORMATDESCRIPTOR descriptor = {};
  descriptor.nSize = sizeof descriptor;
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (format.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = static_cast<BYTE>(format.colourBits);
  descriptor.cAlphaBits = static_cast<BYTE>(format.alphaBits);
  descriptor.cDepthBits = static_cast<BYTE>(format.depthBits);
  descriptor.cStencilBits = static_cast<BYTE>(format.stencilBits);
  descriptor.iLayerType = PFD_MAIN_PLANE;
  return descriptor;
}

// The pixel format is set once, as the window is made: ChoosePixelFormat takes the nearest the
// driver has, the deepest depth buffer up to the one asked for among them.
PlatformWindow* wrapWindow(HWND hwnd, const PlatformPixelFormat& format) {
  HDC dc = GetDC(hwnd);
  PIXELFORMATDESCRIPTOR wanted = describeWanted(format);
  int chosen = dc ? ChoosePixelFormat(dc, &wanted) : 0;
  auto* window = chosen && SetPixelFormat(dc, chosen, &wanted)
                     ? static_cast<PlatformWindow*>(platformHeapAlloc(sizeof(PlatformWindow)))
                     : nullptr;
  if (!window) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  window->window = hwnd;
  window->deviceContext.dc = dc;
  return window;
}

bool registerClass(const char* className, WNDPROC procedure) {
  if (!instance) instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.lpszClassName = className;
  return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// "what: the system's reason" into error, always zero-terminated; the reason is GetLastError's.
void writeSystemError(char* error, size_t errorBytes, const char* what) {
  if (!error || errorBytes == 0) return;
  DWORD code = GetLastError();
  char reason[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                reason, sizeof reason, nullptr);
  while (length > 0 &&
         (reason[length - 1] == '\n' || reason[length - 1] == '\r' || reason[length - 1] == '.'))
    reason[--length] = '\0';
  if (length == 0) std::snprintf(reason, sizeof reason, "system error %lu", static_cast<unsigned long>(code));
  std::snprintf(error, errorBytes, "%s: %s", what, reason);
}

// WGL answers 1, 2, 3 or −1 for a name some drivers do not know, and nothing for the OpenGL
// 1.1 calls, which opengl32 itself exports.
void* lookUp(const char* name) {
  auto address = reinterpret_cast<intptr_t>(wglGetProcAddress(name));
  if (address == 0 || address == 1 || address == 2 || address == 3 || address == -1) {
    HMODULE openGl = GetModuleHandleA("opengl32.dll");
    address = openGl ? reinterpret_cast<intptr_t>(GetProcAddress(openGl, name)) : 0;
  }
  return reinterpret_cast<void*>(address);
}

}  // namespace

bool platformRegisterWindowClass(const char* className, PlatformWindowProc windowProc) {
  if (!className || !windowProc) return false;
  if (!registerClass(className, showWindowProc)) return false;
  registeredWindowProc = windowProc;
  return true;
}

void platformChangeDisplayMode(int width, int height, int bitsPerPixel) {
  displayMode = {};
  displayMode.dmSize = sizeof displayMode;
  displayMode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  displayMode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
  displayMode.dmPelsWidth = static_cast<DWORD>(width);
  displayMode.dmPelsHeight = static_cast<DWORD>(height);
  // A temporary change: the system gives the desktop its mode back when the process ends.
  displayModeChanged = ChangeDisplaySettingsA(&displayMode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

PlatformWindow* platformCreateWindow(const char* className, const char* title, int width, int height,
                                     const PlatformPixelFormat& format) {
  if (!className || !registeredWindowProc) return nullptr;
  // Where the mode could not be changed, the window covers the desktop at its own mode.
  if (!displayModeChanged) {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
  }
  // Borderless and full-screen, but not yet visible: nothing may act on it before its context
  // exists.
  HWND hwnd = CreateWindowExA(0, className, title, WS_POPUP, 0, 0, width, height, nullptr, nullptr, instance,
                              nullptr);
  if (!hwnd) return nullptr;
  PlatformWindow* window = wrapWindow(hwnd, format);
  mainWindow = window;
  return window;
}

PlatformWindow* platformCreateDesktopWindow(const char* className, const char* title, int width, int height,
                                            const PlatformPixelFormat& format) {
  if (!className || !registeredWindowProc) return nullptr;
  // The outer size that gives a drawing area of width x height under a title bar and borders.
  const DWORD style = WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  RECT area = {0, 0, width, height};
  AdjustWindowRect(&area, style, FALSE);
  HWND hwnd =
      CreateWindowExA(0, className, title, style, CW_USEDEFAULT, CW_USEDEFAULT, area.right - area.left,
                      area.bottom - area.top, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return nullptr;
  PlatformWindow* window = wrapWindow(hwnd, format);
  mainWindow = window;
  return window;
}

PlatformWindow* platformCreateHiddenWindow(int width, int height, const PlatformPixelFormat& format,
                                           char* error, size_t errorBytes) {
  HWND hwnd = nullptr;
  if (!registerClass(hiddenClassName, DefWindowProcA)) {
    writeSystemError(error, errorBytes, "the hidden window's class could not be registered");
  } else if (!(hwnd = CreateWindowExA(0, hiddenClassName, "show test", WS_POPUP, 0, 0, width, height, nullptr,
                                      nullptr, instance, nullptr))) {
    writeSystemError(error, errorBytes, "the hidden window could not be made");
  }
  if (!hwnd) return nullptr;
  PlatformWindow* window = wrapWindow(hwnd, format);
  if (!window && error && errorBytes > 0)
    std::snprintf(error, errorBytes, "the hidden window has no pixel format with OpenGL");
  return window;
}

PlatformWindow* platformCreateOffscreenWindow(int, int, const PlatformPixelFormat&, char* error,
                                              size_t errorBytes) {
  if (error && errorBytes > 0)
    std::snprintf(error, errorBytes, "off-screen rendering is not offered on Windows; use a hidden window");
  return nullptr;
}

void platformShowCursor(bool visible) { ShowCursor(visible ? TRUE : FALSE); }

PlatformDeviceContext* platformGetDeviceContext(PlatformWindow* window) {
  return window ? &window->deviceContext : nullptr;
}

bool platformDescribePixelFormat(PlatformDeviceContext* deviceContext, PlatformPixelFormat* format) {
  if (!deviceContext || !format) return false;
  int index = GetPixelFormat(deviceContext->dc);
  PIXELFORMATDESCRIPTOR got = {};
  if (index == 0 || !DescribePixelFormat(deviceContext->dc, index, sizeof got, &got)) return false;
  *format =
      PlatformPixelFormat{got.cRedBits + got.cGreenBits + got.cBlueBits + got.cAlphaBits, got.cAlphaBits,
                          got.cDepthBits, got.cStencilBits, (got.dwFlags & PFD_DOUBLEBUFFER) != 0};
  return true;
}

bool platformCreateGlContext(PlatformDeviceContext* deviceContext) {
  if (!deviceContext) return false;
  if (mainWindow && deviceContext == &mainWindow->deviceContext && !IsWindow(mainWindow->window)) {
    // The destroy message was handled as the window went; the procedure ends the process there.
    return false;
  }
  // The legacy context first: only a current context can look up wglCreateContextAttribsARB.
  HGLRC legacy = wglCreateContext(deviceContext->dc);
  if (!legacy || !wglMakeCurrent(deviceContext->dc, legacy)) {
    if (legacy) wglDeleteContext(legacy);
    return false;
  }
  // A 4.3 compatibility profile where the driver offers one; otherwise the legacy context
  // stays, whatever version it has, and the function table finds out whether it is enough.
  auto createAttribs = reinterpret_cast<CreateContextAttribsProc>(lookUp("wglCreateContextAttribsARB"));
  const int attributes[] = {contextMajorVersion,         4, contextMinorVersion, 3, contextProfileMask,
                            contextCompatibilityProfile, 0};
  HGLRC context = createAttribs ? createAttribs(deviceContext->dc, nullptr, attributes) : nullptr;
  if (context && wglMakeCurrent(deviceContext->dc, context)) {
    wglDeleteContext(legacy);
  } else {
    if (context) wglDeleteContext(context);
    context = legacy;
    wglMakeCurrent(deviceContext->dc, legacy);
  }
  deviceContext->context = context;
  return true;
}

void platformShowWindow(PlatformWindow* window) {
  if (!window || !window->window) return;
  ShowWindow(window->window, SW_SHOWNORMAL);
  SetForegroundWindow(window->window);
  UpdateWindow(window->window);
}

bool platformPeekMessage(PlatformMessage* message) {
  MSG next;
  if (!PeekMessageA(&next, nullptr, 0, 0, PM_REMOVE)) return false;
  peeked = next;
  peekedPending = next.message != WM_QUIT;
  *message = translate(next);
  return true;
}

void platformDispatchMessage(const PlatformMessage& message) {
  if (message.kind == platformMessageQuit) return;
  if (peekedPending) {
    // The message the last peek removed: the system hands it to its window's procedure.
    peekedPending = false;
    TranslateMessage(&peeked);
    DispatchMessageA(&peeked);
    return;
  }
  if (registeredWindowProc) registeredWindowProc(message);
}

void platformPostQuitMessage(int exitCode) { PostQuitMessage(exitCode); }

void platformSwapBuffers(PlatformDeviceContext* deviceContext) {
  if (deviceContext) SwapBuffers(deviceContext->dc);
}

bool platformSetSwapInterval(int interval) {
  auto swapInterval = reinterpret_cast<SwapIntervalProc>(lookUp("wglSwapIntervalEXT"));
  if (!swapInterval) return false;
  if (swapInterval(interval)) return true;
  return interval == -1 && swapInterval(1);
}

void* platformGetProcAddress(const char* name) {
  if (!wglGetCurrentContext()) return nullptr;
  return lookUp(name);
}
