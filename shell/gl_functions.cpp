// gl_functions.cpp — resolving the GL function table and the start-up capability check.
#include "shell/gl_functions.h"

#include <cstring>

GlFunctionTable gl;

const char* const glFunctionNames[glFunctionCount] = {"wglCreateContextAttribsARB", "wglChoosePixelFormatARB",
                                                      "wglSwapIntervalEXT",
#define SHOW_GL_NAME(type, name) #name,
                                                      SHOW_GL_TABLE(SHOW_GL_NAME)
#undef SHOW_GL_NAME
};

static_assert(sizeof(GlFunctionTable) == glFunctionCount * sizeof(void*), "one pointer per slot");
static_assert(sizeof(glFunctionNames) / sizeof(glFunctionNames[0]) == glFunctionCount);

namespace {

// BOOL wglSwapIntervalEXT(int interval): the platform takes −1 (adaptive) or falls back to 1.
int swapIntervalExt(int interval) { return platformSetSwapInterval(interval) ? 1 : 0; }

bool hasExtension(const char* extensions, const char* name) {
  size_t length = std::strlen(name);
  for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
    bool startsWord = at == extensions || at[-1] == ' ';
    bool endsWord = at[length] == ' ' || at[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

// The version string starts "major.minor" (for example "4.5 (Compatibility Profile) Mesa ...").
bool offersVersion43() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return false;  // no current context
  int major = 0, minor = 0;
  const char* at = version;
  while (*at >= '0' && *at <= '9') major = major * 10 + (*at++ - '0');
  if (at == version || *at++ != '.') return false;
  if (*at < '0' || *at > '9') return false;
  while (*at >= '0' && *at <= '9') minor = minor * 10 + (*at++ - '0');
  return major > 4 || (major == 4 && minor >= 3);
}

bool offersDebugOutput() {
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!extensions) return false;
  return hasExtension(extensions, "GL_ARB_debug_output") || hasExtension(extensions, "GL_KHR_debug");
}

void* resolve(int slot) {
  void* pointer = platformGetProcAddress(glFunctionNames[slot]);
  if (!pointer) platformExitProcess(0);  // silent by design: the player cannot run here
  return pointer;
}

}  // namespace

void loadGlFunctions() {
  // A lookup that answers every name cannot fail, so the context itself must vouch for the
  // names: 4.3 covers every slot, the debug-output extension the three ARB debug names.
  if (!offersVersion43() || !offersDebugOutput()) platformExitProcess(0);

  gl.wglCreateContextAttribsARB = platformCreateGlContext;
  gl.wglChoosePixelFormatARB = platformDescribePixelFormat;
  gl.wglSwapIntervalEXT = swapIntervalExt;
  int slot = 3;
#define SHOW_GL_RESOLVE(type, name) gl.name = reinterpret_cast<type>(resolve(slot++));
  SHOW_GL_TABLE(SHOW_GL_RESOLVE)
#undef SHOW_GL_RESOLVE
}
