// gl_test_context.cpp — the hidden window and context of the GL tests, and pixel read-back.
#include "tests/support/gl_test_context.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/support/gl_error_net.h"

namespace {

PlatformDeviceContext* testContext = nullptr;

[[noreturn]] void failSetup(const char* what) {
  std::fprintf(stderr,
               "createTestGlContext: %s (the GL tests need an X display, e.g. "
               "scripts/with_display.sh, and a driver with OpenGL 4.3 compatibility)\n",
               what);
  std::exit(1);
}

}  // namespace

void createTestGlContext(int width, int height) {
  if (testContext) return;  // one context per process, current on the test thread throughout
  const PlatformPixelFormat format = {32, 8, 32, 0, true};
  char reason[512] = {};
  // Tried again for a while: a display shared by a whole parallel test run has been seen to turn
  // a connection away now and then. Without any display this only delays the failure.
  PlatformWindow* window = nullptr;
  for (int attempt = 0; attempt < 20 && !window; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    window = platformCreateHiddenWindow(width, height, format, reason, sizeof reason);
  }
  if (!window) failSetup((std::string("no hidden window could be made: ") + reason).c_str());
  PlatformDeviceContext* context = platformGetDeviceContext(window);
  if (!platformCreateGlContext(context)) failSetup("no GL context could be made");
  // loadGlFunctions ends the process with code 0 on a context below 4.3, which a test run
  // would count as a pass; say so and fail instead.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || version[0] < '4' || (version[0] == '4' && version[2] < '3')) {
    failSetup(version ? version : "no GL version string");
  }
  loadGlFunctions();
  installGlErrorNet();
  testContext = context;
  deviceContext = context;
}

std::vector<TestPixel> readPixels(int x, int y, int width, int height) {
  std::vector<TestPixel> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

TestPixel readPixel(int x, int y) { return readPixels(x, y, 1, 1)[0]; }
