// gl_error_net.cpp — the debug-output callback that turns GL errors into test failures.
#include "tests/support/gl_error_net.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/gl_functions.h"

namespace {

constexpr GLenum errorCodes[] = {GL_INVALID_ENUM,
                                 GL_INVALID_VALUE,
                                 GL_INVALID_OPERATION,
                                 GL_STACK_OVERFLOW,
                                 GL_STACK_UNDERFLOW,
                                 GL_OUT_OF_MEMORY,
                                 GL_INVALID_FRAMEBUFFER_OPERATION};

// The error a driver message is about: named in the text (Mesa writes "GL_INVALID_ENUM in
// glEnable(...)"), or given as the message id (as some drivers do).
std::string errorOfMessage(const std::string& message, GLuint id) {
  for (GLenum code : errorCodes) {
    if (message.find(glErrorName(code)) != std::string::npos) return glErrorName(code);
  }
  if (const char* name = glErrorName(static_cast<GLenum>(id))) return name;
  return "a GL error the driver did not name";
}

void GLAPIENTRY failOnGlError(GLenum source, GLenum type, GLuint id, GLenum, GLsizei length,
                              const GLchar* message, const void*) {
  if (type != GL_DEBUG_TYPE_ERROR_ARB) return;
  if (source != GL_DEBUG_SOURCE_API_ARB && source != GL_DEBUG_SOURCE_WINDOW_SYSTEM_ARB) return;
  const std::string text =
      length >= 0 ? std::string(message, static_cast<size_t>(length)) : std::string(message);
  ADD_FAILURE() << errorOfMessage(text, id) << " from the GL driver: " << text;
}

}  // namespace

const char* glErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM:
      return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
      return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
      return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
      return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
      return nullptr;
  }
}

void installGlErrorNet() {
  // Without debug output the net would hold nothing; a test run must not pass on that.
  if (!gl.glDebugMessageCallbackARB || !gl.glDebugMessageControlARB) {
    std::fprintf(stderr, "installGlErrorNet: the GL function table is not loaded\n");
    std::exit(1);
  }
  glEnable(GL_DEBUG_OUTPUT);
  // Synchronous: the failure is added on the test's own thread, inside the call that erred.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
  gl.glDebugMessageControlARB(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  gl.glDebugMessageCallbackARB(failOnGlError, nullptr);
  if (!glIsEnabled(GL_DEBUG_OUTPUT)) {
    std::fprintf(stderr, "installGlErrorNet: the driver refuses debug output\n");
    std::exit(1);
  }
}
