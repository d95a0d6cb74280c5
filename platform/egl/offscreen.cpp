// offscreen.cpp — an EGL pbuffer with a compatibility context: a framebuffer that needs no
// display server, for tools that render without showing anything.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/egl/offscreen.h"

struct OffscreenSurface {
  EGLDisplay display;
  EGLConfig config;
  EGLSurface surface;
  EGLContext context;
  int depthBits;
};

namespace {

OffscreenSurface* currentSurface = nullptr;  // whose context is current on the main thread

void writeError(char* error, size_t errorBytes, const char* what) {
  if (error && errorBytes) std::snprintf(error, errorBytes, "%s (EGL error 0x%04x)", what, eglGetError());
}

bool hasExtension(const char* extensions, const char* name) {
  if (!extensions) return false;
  size_t length = std::strlen(name);
  for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
    if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

// Mesa's surfaceless platform first: it needs neither an X server nor a GPU (llvmpipe serves
// it). Then the first EGL device, then whatever the default display is.
EGLDisplay openDisplay() {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay && hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
  }
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  if (getPlatformDisplay && queryDevices && hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
    EGLDeviceEXT devices[8];
    EGLint count = 0;
    if (queryDevices(8, devices, &count)) {
      for (EGLint i = 0; i < count; ++i) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
      }
    }
  }
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
  return EGL_NO_DISPLAY;
}

// The deepest depth buffer offered up to the asked one, as for a window.
bool chooseConfig(EGLDisplay display, const PlatformPixelFormat& format, EGLConfig* config, int* depthBits) {
  static const int depthChoices[] = {32, 24, 16, 0};
  int channel = format.colourBits >= 24 ? 8 : 5;
  for (int depth : depthChoices) {
    if (depth > format.depthBits) continue;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,     channel,         EGL_GREEN_SIZE,      channel,
                                 EGL_BLUE_SIZE,    channel,         EGL_ALPHA_SIZE,      format.alphaBits,
                                 EGL_DEPTH_SIZE,   depth,           EGL_STENCIL_SIZE,    format.stencilBits,
                                 EGL_NONE};
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, config, 1, &count) && count == 1) {
      EGLint got = 0;
      eglGetConfigAttrib(display, *config, EGL_DEPTH_SIZE, &got);
      *depthBits = got;
      return true;
    }
  }
  return false;
}

}  // namespace

OffscreenSurface* offscreenCreateSurface(int width, int height, const PlatformPixelFormat& format,
                                         char* error, size_t errorBytes) {
  EGLDisplay display = openDisplay();
  if (display == EGL_NO_DISPLAY) {
    writeError(error, errorBytes, "no EGL display could be opened (surfaceless, device or default)");
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    writeError(error, errorBytes, "EGL offers no desktop OpenGL");
    eglTerminate(display);
    return nullptr;
  }
  EGLConfig config = nullptr;
  int depthBits = 0;
  if (!chooseConfig(display, format, &config, &depthBits)) {
    writeError(error, errorBytes, "EGL has no RGBA pbuffer configuration for desktop OpenGL");
    eglTerminate(display);
    return nullptr;
  }
  const EGLint pbufferAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
  if (surface == EGL_NO_SURFACE) {
    writeError(error, errorBytes, "EGL refused a pbuffer of that size");
    eglTerminate(display);
    return nullptr;
  }
  auto* offscreen = static_cast<OffscreenSurface*>(std::calloc(1, sizeof(OffscreenSurface)));
  if (!offscreen) {
    eglDestroySurface(display, surface);
    eglTerminate(display);
    return nullptr;
  }
  *offscreen = OffscreenSurface{display, config, surface, EGL_NO_CONTEXT, depthBits};
  return offscreen;
}

bool offscreenCreateContext(OffscreenSurface* offscreen) {
  // A 4.3 compatibility profile offers the fixed-function calls next to the 4.3 entry points.
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(offscreen->display, offscreen->config, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    // Whatever version the driver has; the function table then finds out whether it is enough.
    context = eglCreateContext(offscreen->display, offscreen->config, EGL_NO_CONTEXT, nullptr);
  }
  if (context == EGL_NO_CONTEXT) return false;
  offscreen->context = context;
  if (!eglMakeCurrent(offscreen->display, offscreen->surface, offscreen->surface, context)) return false;
  currentSurface = offscreen;
  return true;
}

bool offscreenDescribePixelFormat(OffscreenSurface* offscreen, PlatformPixelFormat* format) {
  if (offscreen->context == EGL_NO_CONTEXT) return false;
  EGLint red = 0, green = 0, blue = 0, alpha = 0, stencil = 0;
  eglGetConfigAttrib(offscreen->display, offscreen->config, EGL_RED_SIZE, &red);
  eglGetConfigAttrib(offscreen->display, offscreen->config, EGL_GREEN_SIZE, &green);
  eglGetConfigAttrib(offscreen->display, offscreen->config, EGL_BLUE_SIZE, &blue);
  eglGetConfigAttrib(offscreen->display, offscreen->config, EGL_ALPHA_SIZE, &alpha);
  eglGetConfigAttrib(offscreen->display, offscreen->config, EGL_STENCIL_SIZE, &stencil);
  // A pbuffer has one colour buffer; what is drawn stays there until it is read.
  *format = PlatformPixelFormat{red + green + blue + alpha, alpha, offscreen->depthBits, stencil, false};
  return true;
}

void offscreenSwapBuffers(OffscreenSurface* offscreen) {
  // Nothing is presented; the pending drawing is handed to the renderer so that a swap
  // costs what it costs on screen.
  eglSwapBuffers(offscreen->display, offscreen->surface);
}

bool offscreenContextCurrent() {
  return currentSurface != nullptr && eglGetCurrentContext() != EGL_NO_CONTEXT;
}

bool offscreenSetSwapInterval(int interval) {
  if (!currentSurface) return false;
  // A pbuffer is never presented, so no interval paces it; the request is taken as granted.
  eglSwapInterval(currentSurface->display, interval < 0 ? 1 : interval);
  return true;
}

void* offscreenGetProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
