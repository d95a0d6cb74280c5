// camera_uniforms_test.cpp — the projection read back from the fixed-function stack.
#include "passes/camera_uniforms.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

TEST(ProjectionMatrix, IsGluPerspectiveOfTheBankFieldOfViewWithTheSinglePrecisionNearDistance) {
  createTestGlContext();
  ensureBankSlots(400);
  // Slot 27 is the vertical field of view in degrees. At 45, f below is 1 / tan(22.5°) = 2.4142,
  // and m[0] is f / 1.7777778 = 1.3580.
  engine().parameters.current[27] = 45.0f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(3, 3, 3);  // what the caller had on the stack stays there
  Mat4 m = projectionMatrix(sceneAspect);

  // This is 0.1f widened to double. A near distance of exactly 0.1 differs from it in the ninth
  // decimal place.
  double nearDistance = 0.10000000149011612, farDistance = 10000.0;
  double f = 1.0 / std::tan(45.0 / 2 * M_PI / 180);
  EXPECT_NEAR(m.m[0], f / 1.7777778, 1e-6);
  EXPECT_NEAR(m.m[5], f, 1e-6);
  EXPECT_NEAR(m.m[10], (farDistance + nearDistance) / (nearDistance - farDistance), 1e-6);
  EXPECT_EQ(m.m[11], -1.0f);
  EXPECT_FLOAT_EQ(m.m[14], static_cast<float>(2 * farDistance * nearDistance / (nearDistance - farDistance)));
  EXPECT_EQ(m.m[15], 0.0f);
  EXPECT_EQ(m.m[1], 0.0f);

  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  float top[16] = {};
  glGetFloatv(GL_PROJECTION_MATRIX, top);
  // The 3 from glScalef is still on top, so neither the identity nor the projection was left
  // there.
  EXPECT_EQ(top[0], 3.0f);
  EXPECT_EQ(top[15], 1.0f);
  glLoadIdentity();
  // The bank outlives this test, so the slot goes back to 0.
  engine().parameters.current[27] = 0;
}

}  // namespace
