// uniform_binding.cpp — owns the upload of bank slots through the binding table and the
// setting of a uniform where a program uses it.
#include "gpu/uniform_binding.h"

#include "core/fatal.h"
#include "data/binding_table.h"
#include "engine/engine.h"
#include "gpu/program_table.h"
#include "gpu/uniform_reflection.h"
#include "shell/gl_functions.h"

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
    // A row whose location the program does not use has no effect; skipping it keeps the
    // driver from raising GL_INVALID_OPERATION for it every frame.
    if (!programHasUniform(i, row->location)) continue;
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
