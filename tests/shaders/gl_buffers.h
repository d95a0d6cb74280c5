// gl_buffers.h — storage buffers for the compute-program tests: made with data, read back whole.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/gl_functions.h"

// A shader storage buffer of bytes bytes, with data when given (zeros otherwise are not
// promised: pass data where the content matters).
GLuint createStorageBuffer(GLsizeiptr bytes, const void* data = nullptr);

// The first count values of type T in buffer, through a read mapping.
template <typename T>
std::vector<T> readStorageBuffer(GLuint buffer, size_t count) {
  std::vector<T> values(count);
  if (count == 0) return values;
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(count * sizeof(T));
  gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
  const void* mapped = gl.glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, bytes, GL_MAP_READ_BIT);
  EXPECT_NE(mapped, nullptr);
  if (mapped) std::memcpy(values.data(), mapped, static_cast<size_t>(bytes));
  gl.glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
  gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  return values;
}
