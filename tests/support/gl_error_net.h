// gl_error_net.h — fails the running test on any GL error the driver reports, with the
// driver's message and the error named.
#pragma once

#include <GL/gl.h>

// Turns on synchronous debug output on the current context and installs the net's callback:
// every GL error (an API or window-system message of type error) then adds a test failure at
// the call that caused it, naming the error (GL_INVALID_ENUM, ...) and quoting the driver.
// Shader compile and link logs are not errors here: the tests that build programs read those.
// createTestGlContext calls this; a test that makes a context of its own calls it once after
// making that context current. Needs the GL function table loaded.
void installGlErrorNet();

// The name of a GL error code ("GL_INVALID_ENUM"), or nullptr for a value that is none.
const char* glErrorName(GLenum error);
