// offscreen.h — the EGL off-screen surface the window code hands out in place of a window
// (not part of the contract; platform.h has platformCreateOffscreenWindow).
#pragma once

#include <cstddef>

#include "platform/platform.h"

struct OffscreenSurface;

// A pbuffer of width x height on the first EGL display that opens without a display server.
// Null, with the reason in error, when none can be made.
OffscreenSurface* offscreenCreateSurface(int width, int height, const PlatformPixelFormat& format,
                                         char* error, size_t errorBytes);
// A 4.3 compatibility context (or the driver's default), current on the calling thread.
bool offscreenCreateContext(OffscreenSurface* offscreen);
bool offscreenDescribePixelFormat(OffscreenSurface* offscreen, PlatformPixelFormat* format);
void offscreenSwapBuffers(OffscreenSurface* offscreen);
bool offscreenContextCurrent();  // an off-screen context is current
bool offscreenSetSwapInterval(int interval);
void* offscreenGetProcAddress(const char* name);  // eglGetProcAddress
