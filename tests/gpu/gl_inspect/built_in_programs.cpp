// built_in_programs.cpp — chosen programs of the built-in stage table, built on their own.
#include "tests/gpu/gl_inspect/built_in_programs.h"

#include "engine/engine.h"
#include "gpu/program_table.h"
#include "gpu/uniform_reflection.h"

// Builds only the requested programs, skipping those that already have a handle, and first grows
// the location lists so that every program has one.
void buildBuiltInPrograms(std::initializer_list<int> programs) {
  DynArray<DynArray<int>*>& lists = engine().uniformLocations;
  while (lists.count < static_cast<uint32_t>(programCount)) lists.push(new DynArray<int>());
  for (int program : programs) {
    if (programHandle(program) != 0) continue;
    int cursor = 0;
    // Stages are stored program after program: with counts 2 and 3 ahead, program 2 starts at
    // stage 5.
    for (int i = 0; i < program; ++i) cursor += programTable.stageCounts[i];
    buildProgram(program, cursor);
    reflectUniforms(program, programHandle(program));
  }
}
