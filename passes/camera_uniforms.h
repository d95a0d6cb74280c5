// camera_uniforms.h — the camera values passes upload themselves: last frame's camera and the
// projection built on the fixed-function stack.
#pragma once

#include "core/math.h"

// The aspect the particle draw uses whatever the render size: 16/9 as a float.
constexpr float sceneAspect = 1.7777778f;

// gluPerspective(bank slot 27, aspect, 0.1, 10000) read back from the projection stack, which
// is left as it was; the matrix mode stays GL_PROJECTION.
Mat4 projectionMatrix(float aspect);

// The bank's previous camera position, forward and up (slots 18-26) as vec3 uniforms at
// locations 11, 12 and 13 of the current program, each where that program declares it.
void uploadPreviousCamera(int program);
