// uniform_reflection.cpp — owns the reflection of each program's active uniform locations into
// the engine's lists and the lookups in them.
#include "gpu/uniform_reflection.h"

#include "core/dyn_array.h"
#include "core/fatal.h"
#include "engine/engine.h"
#include "shell/gl_functions.h"

namespace {

DynArray<int>* locationList(int i) {
  DynArray<DynArray<int>*>& lists = engine().uniformLocations;
  if (i < 0 || static_cast<uint32_t>(i) >= lists.count) return nullptr;
  return lists[static_cast<uint32_t>(i)];
}

}  // namespace

void reflectUniforms(int i, GLuint program) {
  if (i < 0) fatalStop("reflectUniforms: program index %d is negative", i);
  DynArray<DynArray<int>*>& lists = engine().uniformLocations;
  while (lists.count <= static_cast<uint32_t>(i)) lists.push(nullptr);
  DynArray<int>*& list = lists[static_cast<uint32_t>(i)];
  if (!list) list = new DynArray<int>();
  list->reset();

  GLint count = 0;
  gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint u = 0; u < count; ++u) {
    char name[256] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl.glGetActiveUniform(program, static_cast<GLuint>(u), sizeof name, &length, &size, &type, name);
    // Members of uniform blocks and names cut by the buffer have no location.
    GLint location = gl.glGetUniformLocation(program, name);
    if (location != -1) list->push(location);
  }
}

bool programHasUniform(int i, int location) {
  const DynArray<int>* list = locationList(i);
  if (!list) return false;
  for (int present : *list) {
    if (present == location) return true;
  }
  return false;
}
