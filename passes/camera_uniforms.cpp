// camera_uniforms.cpp — projection read-back and last frame's camera uniforms.
#include "passes/camera_uniforms.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/bank_slots.h"
#include "engine/engine.h"
#include "gpu/uniform_binding.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"

namespace {

// The near distance is the single-precision 0.1 widened, as the float constant reaches GLU.
constexpr double nearDistance = static_cast<double>(0.1f);
constexpr double farDistance = 10000.0;

}  // namespace

Mat4 projectionMatrix(float aspect) {
  Mat4 matrix;
  double fieldOfView = engine().parameters.current[fieldOfViewSlot];
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // gluPerspective multiplies onto the current matrix, so without the identity the result would
  // include whatever the stack held.
  glLoadIdentity();
  gluPerspective(fieldOfView, aspect, nearDistance, farDistance);
  // Must come before the pop, which discards the product; the array is column-major, so it uploads
  // without transposing.
  glGetFloatv(GL_PROJECTION_MATRIX, matrix.m);
  glPopMatrix();
  return matrix;
}

// The program index only decides which uniforms exist; the values go to the program in use, so the
// caller must make the same one current first.
void uploadPreviousCamera(int program) {
  const DynArray<float>& previous = engine().parameters.previous;
  const int rows[3][2] = {{previousPositionLocation, cameraPositionSlot},
                          {previousForwardLocation, cameraForwardSlot},
                          {previousUpLocation, cameraUpSlot}};
  for (const auto& row : rows) {
    // Each slot is the first of three consecutive floats.
    if (programHasUniform(program, row[0]))
      gl.glUniform3fv(row[0], 1, &previous[static_cast<uint32_t>(row[1])]);
  }
}
