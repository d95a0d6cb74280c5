// gl_buffers.cpp — storage buffers for the compute-program tests.
#include "tests/shaders/gl_buffers.h"

// Allocates the buffer through the shader storage target, leaves that target unbound and hands the
// name to the caller, who deletes it.
GLuint createStorageBuffer(GLsizeiptr bytes, const void* data) {
  GLuint buffer = 0;
  gl.glGenBuffers(1, &buffer);
  gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
  gl.glBufferData(GL_SHADER_STORAGE_BUFFER, bytes, data, GL_DYNAMIC_COPY);
  gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  return buffer;
}
