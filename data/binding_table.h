// binding_table.h — the built-in table that maps float slots of the parameter bank to the
// uniform locations of each GPU program.
#pragma once

// Uploads the floats from firstSlot on as a float, vec2, vec3 or vec4 at location.
struct UniformBinding {
  int location;
  int firstSlot;
  int componentCount;  // 1-4
};

constexpr int bindingRowCount = 433;
constexpr int bindingProgramCount = 40;

// The rows of program i are bindingRows[bindingOffsets[i]] onward, bindingCounts[i] of them,
// each program's rows stored once, consecutively, in program order.
extern const UniformBinding bindingRows[bindingRowCount];
extern const int bindingCounts[bindingProgramCount];
extern const int bindingOffsets[bindingProgramCount];
