// platform.h — the operating-system services the player uses, one function each.
// Every backend (platform/sdl2/ on Linux, platform/win32/ on Windows) fills this contract; nothing
// outside platform/ includes an operating-system or SDL header.
#pragma once

#include <cstddef>
#include <cstdint>

// The format checking of printf-style declarations: GCC for mingw-w64 checks "printf" by the
// rules of msvcrt's own printf, which lacks %zu, while the Windows build links the C99 one.
#if defined(__MINGW32__)
#define platformPrintfFormat gnu_printf
#else
#define platformPrintfFormat printf
#endif

// ---- Process heap -----------------------------------------------------------------
// Blocks are zero-filled when allocated; a reallocation zero-fills the growth.

void* platformHeapAlloc(size_t bytes);                 // null when the heap refuses
void* platformHeapRealloc(void* block, size_t bytes);  // null when the heap refuses; block kept
void platformHeapFree(void* block);                    // null: nothing

// ---- Process ------------------------------------------------------------------------

[[noreturn]] void platformExitProcess(int exitCode);  // ends every thread at once
// The one function platformExitProcess calls, with the exit code, before the process ends (the
// player's figures of a run, on whichever path it ends); a later call replaces it, null removes it.
void platformSetExitCall(void (*call)(int exitCode));
void platformSleep(uint32_t milliseconds);
uint64_t platformMilliseconds();            // a monotonic clock, from an arbitrary start
void platformWriteError(const char* text);  // to standard error, unbuffered
// The absolute path of the working directory, zero-terminated; false when it does not fit.
bool platformWorkingDirectory(char* path, size_t bytes);
// The absolute path of the folder that holds the running executable, zero-terminated and
// without a trailing separator; false when it is unknown or does not fit.
bool platformExecutableDirectory(char* path, size_t bytes);

// ---- Files ----------------------------------------------------------------------------

// When a file was last written and how long it is: a change of either means it was saved anew.
struct PlatformFileStamp {
  uint64_t modified;  // in the system's own units; only compared for equality
  uint64_t bytes;
};

// False when there is no regular file at path (missing, a directory, unreadable metadata).
bool platformFileStamp(const char* path, PlatformFileStamp* stamp);

// What is at a path, told without opening it: opening a named pipe waits for a writer, and a
// device may never end.
enum PlatformFileKind {
  platformNoFile,       // missing, or its metadata cannot be read
  platformRegularFile,  // a file of a known length
  platformDirectory,
  platformNamedPipe,
  platformDeviceFile,  // a character or block device (/dev/zero)
  platformOtherFile,   // a socket, or anything else
};

// The kind of what path names, links followed; for a regular file its length goes to bytes.
PlatformFileKind platformFileKind(const char* path, uint64_t* bytes);

// ---- Threads ------------------------------------------------------------------------

struct PlatformThread;
using PlatformThreadEntry = uint32_t (*)(void* argument);

PlatformThread* platformStartThread(PlatformThreadEntry entry, void* argument);  // null on failure
// True when the thread ended within the timeout; the handle stays valid either way.
bool platformWaitThread(PlatformThread* thread, uint32_t timeoutMilliseconds);
// Frees the handle of a thread that a wait saw end and returns true; a handle whose thread may
// still run is kept, and false returned. Null is closed already.
bool platformCloseThread(PlatformThread* thread);

// ---- Window, display mode, GL context and messages -----------------------------------
// The shapes follow the player's start-up order: register a window class (its procedure
// receives every dispatched message), change the display mode, create the window, hide the
// cursor, make the GL context current, show the window.

struct PlatformWindow;         // the one full-screen window
struct PlatformDeviceContext;  // what buffer swaps present to

enum PlatformMessageKind : uint32_t {
  platformMessageNone = 0,
  platformMessageQuit,     // posted by platformPostQuitMessage
  platformMessageDestroy,  // the window is being destroyed (it was closed)
  platformMessageKeyDown,  // repeats while the key is held, like a Win32 key-down
  platformMessageKeyUp,
  platformMessageOther,  // anything else the window receives (mouse, focus, exposure, ...)
};

// The keys the player and its tools answer, numbered as Windows' virtual keys; every other key
// is platformKeyOther.
enum PlatformKey : uint32_t {
  platformKeyOther = 0,
  platformKeyEscape = 27,
  platformKeySpace = 0x20,
  platformKeyPageUp = 0x21,
  platformKeyPageDown = 0x22,
  platformKeyHome = 0x24,
  platformKeyLeft = 0x25,
  platformKeyRight = 0x27,
  platformKey1 = 0x31,  // the digits of the main keyboard
  platformKey2 = 0x32,
  platformKey3 = 0x33,
  platformKey4 = 0x34,
  platformKeyL = 0x4C,
  platformKeyF5 = 0x74,
  platformKeyLeftBracket = 0xDB,   // [ on a US keyboard
  platformKeyRightBracket = 0xDD,  // ]
};

// Bits of PlatformMessage::modifiers: the modifier keys held as a key message came.
constexpr uint32_t platformModifierShift = 1;

struct PlatformMessage {
  uint32_t kind;           // PlatformMessageKind
  uint32_t key;            // PlatformKey, for key messages
  uint32_t modifiers = 0;  // platformModifier bits, for key messages
};

using PlatformWindowProc = void (*)(const PlatformMessage& message);

// What the window's framebuffer must offer; where the driver has less depth, the deepest it
// offers is taken (32, then 24, then 16 bits).
struct PlatformPixelFormat {
  int colourBits;     // 32: RGBA 8-8-8-8
  int alphaBits;      // 8
  int depthBits;      // 32, or the deepest the driver offers
  int stencilBits;    // 0
  bool doubleBuffer;  // true
};

// Connects to the display. Where there is none, writes why no window can be shown to
// standard error and ends the process with exit code 1; false for any other refusal.
bool platformRegisterWindowClass(const char* className, PlatformWindowProc windowProc);
// Remembered for the window: a mode can only be changed for a full-screen window. Where the
// display has no such mode, the window covers the desktop at its own mode instead.
void platformChangeDisplayMode(int width, int height, int bitsPerPixel);
// The pixel format is fixed when the window is made (an X visual cannot change later, just
// as SetPixelFormat can be called once per window). Full-screen but hidden until
// platformShowWindow, so that no other client acts on it before its context exists; null on
// failure.
PlatformWindow* platformCreateWindow(const char* className, const char* title, int width, int height,
                                     const PlatformPixelFormat& format);
// For tools: an ordinary window on the desktop (a title bar, not full screen) whose drawing area
// is width x height, hidden until platformShowWindow, with the same kind of context and
// messages as the full-screen window. It takes that window's place: a process makes one or the
// other.
PlatformWindow* platformCreateDesktopWindow(const char* className, const char* title, int width, int height,
                                            const PlatformPixelFormat& format);
// For tests and tools: an unmapped window of the given size with the same kind of context.
// Connects to the display itself. Null, with the reason in error, where none can be made.
PlatformWindow* platformCreateHiddenWindow(int width, int height, const PlatformPixelFormat& format,
                                           char* error, size_t errorBytes);
// For tools that render without showing anything: an off-screen framebuffer of the given size
// with the same kind of context, needing no display server (EGL). Showing it does nothing and
// it receives no messages. Null, with the reason in error, where none can be made.
PlatformWindow* platformCreateOffscreenWindow(int width, int height, const PlatformPixelFormat& format,
                                              char* error, size_t errorBytes);
void platformShowCursor(bool visible);
PlatformDeviceContext* platformGetDeviceContext(PlatformWindow* window);
// What the window's framebuffer actually got; false without a window.
bool platformDescribePixelFormat(PlatformDeviceContext* deviceContext, PlatformPixelFormat* format);
// A compatibility-profile context (fixed-function calls and the 4.3 entry points), current on
// the calling thread. False when none could be made. When another client has already
// destroyed the full-screen window, no context is made: its procedure receives the destroy
// message first, as at any other time, and the call returns false.
bool platformCreateGlContext(PlatformDeviceContext* deviceContext);
// Maps the window (full-screen, raised) once its context exists.
void platformShowWindow(PlatformWindow* window);

// Removes one waiting message, if any; never blocks. A posted quit is returned once no
// other message waits.
bool platformPeekMessage(PlatformMessage* message);
// Hands the message to the registered window procedure (quit messages are not dispatched).
void platformDispatchMessage(const PlatformMessage& message);
void platformPostQuitMessage(int exitCode);

void platformSwapBuffers(PlatformDeviceContext* deviceContext);
// −1 asks for adaptive sync and falls back to 1 where the driver refuses it; false when
// neither interval is taken.
bool platformSetSwapInterval(int interval);
// Null when the name is unknown to the current context.
void* platformGetProcAddress(const char* name);

// ---- Outline fonts -------------------------------------------------------------------------
// A system font turned into OpenGL display lists, one per character code, in the current GL
// context. Glyphs are in em units (one em = 1.0, baseline at y = 0, y up); each list draws its
// glyph at the pen position and then moves the pen on by the glyph's advance.

constexpr int platformFontWeightHeavy = 900;  // weights run 100 (thin) to 900 (heavy)

enum PlatformFontFormat : uint32_t {
  platformFontPolygons = 0,  // filled: triangles of the glyph's area, holes left open
  platformFontLines,         // the glyph's contours as closed line loops
};

// One glyph's measurements, in em units.
struct PlatformGlyphMetrics {
  float blackBoxX, blackBoxY;  // size of the smallest box around the outline
  float originX, originY;      // its upper-left corner relative to the pen
  float cellIncX, cellIncY;    // the advance: how far the pen moves
};

// Resolves the installed font nearest to faceName at weight (any outline font stands in for a
// face that is not installed) and compiles character codes first .. first + count - 1 into
// lists listBase + first ...; metrics gets count entries. Character codes are Windows-1252.
// False when no outline font could be found or read, or a glyph could not be compiled; the
// reason is written to error (always zero-terminated).
bool platformUseFontOutlines(const char* faceName, int weight, uint32_t first, uint32_t count,
                             uint32_t listBase, PlatformFontFormat format, PlatformGlyphMetrics* metrics,
                             char* error, size_t errorBytes);

// ---- Audio output ------------------------------------------------------------------------
// A wave-out style device: 44100 Hz, signed 16-bit interleaved samples. Queued buffers point
// into memory the caller keeps alive; the device plays them in order and reports each one
// done through the audio queue of the thread that opened it. Restart and position may be
// called from any thread; every other device call comes from the opening thread.

struct PlatformAudioDevice;
struct PlatformAudioQueue;  // a thread's own notification queue

enum PlatformAudioMessageKind : uint32_t {
  platformAudioOpened = 1,
  platformAudioDone,    // a buffer has played, or was dropped by a reset or close
  platformAudioClosed,  // the last message a device sends
};

struct PlatformAudioBuffer {
  const int16_t* samples;
  uint32_t bytes;  // a whole number of frames (channels × 2 bytes)
};

struct PlatformAudioMessage {
  uint32_t kind;                      // PlatformAudioMessageKind
  const PlatformAudioBuffer* buffer;  // for platformAudioDone: the buffer as written
};

PlatformAudioQueue* platformCreateAudioQueue();  // null on failure
void platformDestroyAudioQueue(PlatformAudioQueue* queue);
// Waits until a message is waiting or the timeout passes; true when one is waiting.
bool platformWaitAudioMessage(PlatformAudioQueue* queue, uint32_t timeoutMilliseconds);
bool platformPeekAudioMessage(PlatformAudioQueue* queue, PlatformAudioMessage* message);  // removes one

// Playing (not paused) once open, at position 0. Where no sound device opens, a silent device
// stands in: it consumes the buffers at real time by the monotonic clock, exactly as a device
// would play them, and one line on standard error says so. Null only for a channel count
// outside 1-255 or when not even that can be made.
PlatformAudioDevice* platformOpenAudioDevice(int channels, PlatformAudioQueue* queue);
// False when the device already holds its limit of 32 unplayed buffers.
bool platformWriteAudio(PlatformAudioDevice* device, const PlatformAudioBuffer* buffer);
void platformPauseAudio(PlatformAudioDevice* device);
void platformRestartAudio(PlatformAudioDevice* device);  // resumes a paused device
// Drops every unplayed buffer and sets the position to 0; a paused device stays paused. Each
// dropped buffer's done message is waiting by the time it returns, so that a refill right after
// it never meets a late one.
void platformResetAudio(PlatformAudioDevice* device);
// Drops what is left, sends platformAudioClosed and frees the device.
void platformCloseAudioDevice(PlatformAudioDevice* device);
// Sample frames heard since the last reset, as nearly as the backend can tell.
uint32_t platformAudioPosition(PlatformAudioDevice* device);
