// uniform_reflection.h — the active uniform locations of each program, recorded once after it
// is linked and looked up when the engine sets a uniform.
#pragma once

#include <GL/gl.h>

// Records the active uniform locations of program i, whose handle is program, in the engine's
// list i, in the driver's enumeration order; uniforms in blocks and unlocated names are left out.
void reflectUniforms(int i, GLuint program);

// True when program i actively uses a uniform at location; false for an unknown program.
bool programHasUniform(int i, int location);
