// platform.h — the operating-system services the player uses, one function each.
// Every backend (platform/sdl2/, later platform/win32/) fills this contract; nothing
// outside platform/ includes an operating-system or SDL header.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Process heap -----------------------------------------------------------------
// Blocks are zero-filled when allocated; a reallocation zero-fills the growth.

void* platformHeapAlloc(size_t bytes);                 // null when the heap refuses
void* platformHeapRealloc(void* block, size_t bytes);  // null when the heap refuses; block kept
void platformHeapFree(void* block);                    // null: nothing

// ---- Process ------------------------------------------------------------------------

[[noreturn]] void platformExitProcess(int exitCode);  // ends every thread at once
void platformSleep(uint32_t milliseconds);
void platformWriteError(const char* text);  // to standard error, unbuffered

// ---- Threads ------------------------------------------------------------------------

struct PlatformThread;
using PlatformThreadEntry = uint32_t (*)(void* argument);

PlatformThread* platformStartThread(PlatformThreadEntry entry, void* argument);  // null on failure
// True when the thread ended within the timeout; the handle stays valid either way.
bool platformWaitThread(PlatformThread* thread, uint32_t timeoutMilliseconds);

// ---- Window, display mode, GL context and messages -----------------------------------
// The shapes follow the player's start-up order: register a window class (its procedure
// receives every dispatched message), change the display mode, create the window, hide the
// cursor, make the GL context current, show the window.

struct PlatformWindow;         // the one full-screen window
struct PlatformDeviceContext;  // what buffer swaps present to

enum PlatformMessageKind : uint32_t {
  platformMessageNone = 0,
  platformMessageQuit,     // posted by platformPostQuitMessage
  platformMessageDestroy,  // the window is being destroyed (closed)
  platformMessageKeyDown,
  platformMessageKeyUp,
  platformMessageOther,    // anything else the window receives (mouse, focus, exposure, ...)
};

enum PlatformKey : uint32_t {
  platformKeyOther = 0,
  platformKeyEscape = 27,
};

struct PlatformMessage {
  uint32_t kind;  // PlatformMessageKind
  uint32_t key;   // PlatformKey, for key messages
};

using PlatformWindowProc = void (*)(const PlatformMessage& message);

// What the context must offer; where the driver has less, the nearest it offers is taken.
struct PlatformPixelFormat {
  int colourBits;    // 32: RGBA 8-8-8-8
  int alphaBits;     // 8
  int depthBits;     // 32, or the deepest the driver offers
  int stencilBits;   // 0
  bool doubleBuffer; // true
};

bool platformRegisterWindowClass(const char* className, PlatformWindowProc windowProc);
void platformChangeDisplayMode(int width, int height, int bitsPerPixel);  // result ignored by callers
PlatformWindow* platformCreateWindow(const char* className, const char* title, int width, int height);
void platformShowCursor(bool visible);
PlatformDeviceContext* platformGetDeviceContext(PlatformWindow* window);
// A compatibility-profile context (fixed-function calls and the 4.3 entry points), current on
// the calling thread. False when none could be made.
bool platformCreateGlContext(PlatformDeviceContext* deviceContext, const PlatformPixelFormat& format);
void platformShowWindow(PlatformWindow* window);

// Removes one waiting message, if any; never blocks.
bool platformPeekMessage(PlatformMessage* message);
// Hands the message to the registered window procedure (quit messages are not dispatched).
void platformDispatchMessage(const PlatformMessage& message);
void platformPostQuitMessage(int exitCode);

void platformSwapBuffers(PlatformDeviceContext* deviceContext);
// −1 asks for adaptive sync; false when the driver refuses the interval.
bool platformSetSwapInterval(int interval);
// Null when the name is unknown to the current context.
void* platformGetProcAddress(const char* name);
