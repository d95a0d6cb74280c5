// gl_test_context.h — the GL context shared by the GL tests of one process, and pixel read-back.
#pragma once

#include <cstdint>
#include <vector>

// Creates, once per process, a hidden window whose framebuffer is width x height with a 4.3
// compatibility context (the same pixel format as the player's), makes it current, calls
// loadGlFunctions, installs the GL error net (tests/support/gl_error_net.h: any GL error fails
// the running test) and sets the spine's deviceContext to it. Later calls only make it current
// again; the size of the first call stays. Fails the process with a message when no display
// or no such context is available (the GL tests run under Xvfb, see scripts/with_display.sh).
void createTestGlContext(int width = 64, int height = 64);

struct TestPixel {
  uint8_t r, g, b, a;
  bool operator==(const TestPixel&) const = default;
};

// Reads width x height RGBA8 pixels, bottom row first, of the framebuffer bound for reading
// (the window's back buffer unless a framebuffer object is bound).
std::vector<TestPixel> readPixels(int x, int y, int width, int height);
TestPixel readPixel(int x, int y);
