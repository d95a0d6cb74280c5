// gl_call_log.cpp — recording trampolines for the GL function table and OpenGL 1.1 calls.
#include "tests/gpu/gl_inspect/gl_call_log.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "shell/gl_functions.h"

namespace {

bool recording = false;
std::vector<std::string>& callLog() {
  static std::vector<std::string> log;
  return log;
}

void record(const char* name) {
  if (recording) callLog().push_back(name);
}

template <auto slot, typename Function>
struct TableTrampoline;

// One instance per table slot: remembers the driver's entry point and stands in for it.
template <auto slot, typename Result, typename... Arguments>
struct TableTrampoline<slot, Result(APIENTRY*)(Arguments...)> {
  static inline Result(APIENTRY* driver)(Arguments...) = nullptr;
  static inline const char* name = nullptr;

  static Result APIENTRY call(Arguments... arguments) {
    record(name);
    return driver(arguments...);
  }

  static void install(const char* slotName) {
    // Installing twice would store the trampoline as its own driver, and the next call would
    // recurse without end.
    if (gl.*slot == &call) return;
    driver = gl.*slot;
    name = slotName;
    gl.*slot = &call;
  }
};

// OpenGL 1.1 calls go straight to the library, so the test executable defines them and finds
// the library's own with RTLD_NEXT.
template <typename Function>
Function driverFunction(const char* name) {
  void* address = dlsym(RTLD_NEXT, name);
  // Stops at once with the function's name, as a null pointer would otherwise crash later at the
  // call.
  if (!address) {
    std::fprintf(stderr, "gl_call_log: %s not found in the GL library\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(address);
}

}  // namespace

// The driver's function is looked up on the first call and kept in a static local, one for each
// wrapped function.
#define SHOW_GL_FORWARD(result, name, parameters, arguments)                  \
  extern "C" result APIENTRY name parameters {                                \
    static auto driver = driverFunction<result(APIENTRY*) parameters>(#name); \
    record(#name);                                                            \
    return driver arguments;                                                  \
  }

SHOW_GL_FORWARD(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
SHOW_GL_FORWARD(void, glGetIntegerv, (GLenum p, GLint* v), (p, v))
SHOW_GL_FORWARD(void, glBindTexture, (GLenum t, GLuint n), (t, n))
SHOW_GL_FORWARD(void, glGenTextures, (GLsizei n, GLuint* names), (n, names))
SHOW_GL_FORWARD(void, glDeleteTextures, (GLsizei n, const GLuint* names), (n, names))
SHOW_GL_FORWARD(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
SHOW_GL_FORWARD(void, glTexImage2D,
                (GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum y,
                 const void* d),
                (t, l, i, w, h, b, f, y, d))
SHOW_GL_FORWARD(void, glDrawArrays, (GLenum m, GLint first, GLsizei n), (m, first, n))

#undef SHOW_GL_FORWARD

void startGlCallLog() {
// Trampolines stay in the table after recording stops and then only forward. A slot that has been
// reloaded since is wrapped again here.
#define SHOW_GL_INSTALL(type, name) TableTrampoline<&GlFunctionTable::name, type>::install(#name);
  SHOW_GL_TABLE(SHOW_GL_INSTALL)
#undef SHOW_GL_INSTALL
  callLog().clear();
  recording = true;
}

// Returns a copy; the log itself is kept until the next start clears it.
std::vector<std::string> stopGlCallLog() {
  recording = false;
  return callLog();
}
