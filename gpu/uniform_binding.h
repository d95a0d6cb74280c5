// uniform_binding.h — the active uniform locations of each program and the upload of the
// parameter bank through the built-in binding table.
#pragma once

// Records the active uniform locations of program i (after it is linked) in the engine's list
// i, in the driver's enumeration order; uniforms in blocks and unlocated names are left out.
void reflectUniforms(int i);

// True when program i actively uses a uniform at location; false for an unknown program.
bool programHasUniform(int i, int location);

// Makes program i current and sets the float only when it uses the location; otherwise the
// current program stays as it was.
void setUniformIfPresent(int i, int location, float value);

// Uploads this frame's bank values to program i's rows of the binding table. The caller has
// made program i current.
void bindParameters(int i);
