// uniform_binding.cpp — owns the reflection of active uniform locations and the upload of bank
// slots through the binding table.
#include "gpu/uniform_binding.h"

#include "core/dyn_array.h"
#include "core/fatal.h"
#include "data/binding_table.h"
#include "engine/engine.h"
#include "gpu/program_table.h"
#include "shell/gl_functions.h"

namespace {

DynArray<int>* locationList(int i) {
  DynArray<DynArray<int>*>& lists = engine().uniformLocations;
  if (i < 0 || static_cast<uint32_t>(i) >= lists.count) return nullptr;
  return lists[static_cast<uint32_t>(i)];
}

}  // namespace

void reflectUniforms(int i) {
  if (i < 0) fatalStop("reflectUniforms: program index %d is negative", i);
  DynArray<DynArray<int>*>& lists = engine().uniformLocations;
  while (lists.count <= static_cast<uint32_t>(i)) lists.push(nullptr);
  DynArray<int>*& list = lists[static_cast<uint32_t>(i)];
  if (!list) list = new DynArray<int>();
  list->reset();

  GLuint program = programHandle(i);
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

void setUniformIfPresent(int i, int location, float value) {
  if (!programHasUniform(i, location)) return;
  gl.glUseProgram(programHandle(i));
  gl.glUniform1f(location, value);
}

void bindParameters(int i) {
  if (i < 0 || i >= bindingProgramCount)
    fatalStop("bindParameters: program index %d is outside the binding table (0-%d)", i,
              bindingProgramCount - 1);
  const DynArray<float>& current = engine().parameters.current;
  const UniformBinding* row = bindingRows + bindingOffsets[i];
  const UniformBinding* end = row + bindingCounts[i];
  for (; row < end; ++row) {
    // Slots past the bank would read beyond its block rather than a parameter.
    if (static_cast<uint32_t>(row->firstSlot + row->componentCount) > current.count)
      fatalStop(
          "bindParameters: program %d binds slots %d-%d at location %d, but the parameter "
          "bank holds %u floats",
          i, row->firstSlot, row->firstSlot + row->componentCount - 1, row->location, current.count);
    const float* p = current.items + row->firstSlot;
    switch (row->componentCount) {
      case 1:
        gl.glUniform1fv(row->location, 1, p);
        break;
      case 2:
        gl.glUniform2fv(row->location, 1, p);
        break;
      case 3:
        gl.glUniform3fv(row->location, 1, p);
        break;
      case 4:
        gl.glUniform4fv(row->location, 1, p);
        break;
      default:
        break;
    }
  }
}
