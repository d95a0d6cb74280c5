// skinned_mesh_gl_test.cpp — the skinned-mesh program drawing one triangle into a small
// G-buffer: influences and their ends, faceted normals, and the textured and ring surfaces.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <vector>

#include "gpu/render_target.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int size = 32;
constexpr int objectPositionLocation = 5, jitterLocation = 39, modelLocation = 107, jointsLocation = 534;
constexpr int modeLocation = 105, ringColourLocation = 250, ringPhaseLocation = 251;

struct Vertex {
  float position[3];
  float normal[3];
  float uv[2];
  int32_t joints[4];
  float weights[4];
};

using Pixel = std::array<float, 4>;

// The column-major matrix of a translation.
std::array<float, 16> translation(float x, float y, float z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// gluPerspective(60, 1, 0.1, 100), column-major.
std::array<float, 16> perspective() {
  const float f = 1.0f / std::tan(30.0f * float(M_PI) / 180.0f), n = 0.1f, far = 100.0f;
  return {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (n - far), -1, 0, 0, 2 * far * n / (n - far), 0};
}

class SkinnedMesh : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext();
    program = buildBuiltInProgram(programSkinnedMesh);
  }

  void SetUp() override {
    ASSERT_NE(program, 0u);
    gl.glUseProgram(program);
    // The camera 5 in front of the origin, the object frame the world's, no jitter.
    gl.glUniform3f(cameraPositionLocation, 0, 0, 5);
    gl.glUniform3f(cameraForwardLocation, 0, 0, -1);
    gl.glUniform3f(cameraUpLocation, 0, 1, 0);
    gl.glUniform3f(objectPositionLocation, 0, 0, 0);
    gl.glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, perspective().data());
    gl.glUniform1f(jitterLocation, 0);
    gl.glUniform1f(modeLocation, 0);
    const std::array<float, 16> far = translation(100, 0, 0);
    gl.glUniformMatrix4fv(jointsLocation, 1, GL_FALSE, far.data());  // joint 0 moves far off
  }

  // A triangle round the origin in the xy plane, counter-clockwise seen from the camera; its
  // vertex normals point up (y) while the face looks at the camera (z).
  static std::vector<Vertex> triangle(int32_t joint, float weight) {
    std::vector<Vertex> vertices;
    const float corners[3][4] = {{-1.5f, -1.5f, 0, 0}, {1.5f, -1.5f, 1, 0}, {0.0f, 1.5f, 0.5f, 1}};
    for (const auto& c : corners)
      vertices.push_back({{c[0], c[1], 0}, {0, 1, 0}, {c[2], c[3]}, {joint, 65536, 0, 0}, {weight, 0, 0, 0}});
    return vertices;
  }

  // Draws the triangle into a fresh four-output float G-buffer; returns the centre of each.
  static std::array<Pixel, 4> draw(const std::vector<Vertex>& vertices) {
    RenderTarget target;
    create(target, size, size, 4, true, false);
    bind(target);
    glViewport(0, 0, size, size);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint array = 0, buffer = 0;
    gl.glGenVertexArrays(1, &array);
    gl.glBindVertexArray(array);
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                    vertices.data(), GL_STATIC_DRAW);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, position)));
    gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, normal)));
    gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, uv)));
    gl.glVertexAttribIPointer(3, 4, GL_INT, sizeof(Vertex), at(offsetof(Vertex, joints)));
    gl.glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, weights)));
    for (GLuint a = 0; a < 5; ++a) gl.glEnableVertexAttribArray(a);
    gl.glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    std::array<Pixel, 4> centre;
    for (int output = 0; output < 4; ++output) {
      gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer.name);
      glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(output));
      glReadPixels(size / 2, size / 2, 1, 1, GL_RGBA, GL_FLOAT, centre[static_cast<size_t>(output)].data());
    }
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.glBindVertexArray(0);
    gl.glDeleteBuffers(1, &buffer);
    unbind(target);
    destroy(target);
    return centre;
  }

  static GLuint program;
};

GLuint SkinnedMesh::program = 0;

TEST_F(SkinnedMesh, AVertexWithoutInfluencesIsPlacedByTheModelMatrixAlone) {
  // A first weight of 0 or a first joint of 65536 ends the list at once: joint 0's move is
  // ignored and the triangle covers the centre; weighted to joint 0 it is gone.
  for (const auto& [joint, weight, covered] :
       {std::tuple{0, 0.0f, true}, std::tuple{65536, 1.0f, true}, std::tuple{0, 1.0f, false}}) {
    SCOPED_TRACE(testing::Message() << "joint " << joint << ", weight " << weight);
    std::array<Pixel, 4> g = draw(triangle(joint, weight));
    if (covered) {
      // The distance is the ray marcher's, from the camera: 5 to the plane's point at the centre
      // (the length of the clip-space position would be about 7).
      EXPECT_NEAR(g[0][3], 5.0f, 0.05f);
    } else {
      EXPECT_EQ(g[0][3], 0.0f);
    }
  }
  // The model matrix moves it by itself.
  const std::array<float, 16> away = translation(0, 50, 0);
  gl.glUseProgram(program);
  gl.glUniformMatrix4fv(modelLocation, 1, GL_FALSE, away.data());
  EXPECT_EQ(draw(triangle(0, 0.0f))[0][3], 0.0f);
  const std::array<float, 16> identity = translation(0, 0, 0);
  gl.glUniformMatrix4fv(modelLocation, 1, GL_FALSE, identity.data());
}

TEST_F(SkinnedMesh, ANegativeNormalModeShadesByTheFaceNormal) {
  std::array<Pixel, 4> smooth = draw(triangle(0, 0.0f));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(smooth[1][k], (k == 1 ? 1.0f : 0.0f), 1e-3) << k;
  gl.glUseProgram(program);
  gl.glUniform1f(modeLocation, -1.0f);
  std::array<Pixel, 4> faceted = draw(triangle(0, 0.0f));
  for (int output : {1, 3})
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(faceted[output][k], (k == 2 ? 1.0f : 0.0f), 1e-3) << output << "," << k;
}

TEST_F(SkinnedMesh, TheTexturedSurfaceTakesItsMaterialFromTheMaps) {
  // Layer 0 base colour, layer 1 metallic and roughness, layer 2 a flat normal map.
  const float layers[3][4] = {{0.8f, 0.1f, 0.05f, 1}, {0.7f, 0.2f, 0, 1}, {0.5f, 0.5f, 1.0f, 1}};
  GLuint maps = 0;
  glGenTextures(1, &maps);
  glBindTexture(GL_TEXTURE_2D_ARRAY, maps);
  gl.glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA16F, 1, 1, 3);
  for (int layer = 0; layer < 3; ++layer)
    gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, 1, 1, 1, GL_RGBA, GL_FLOAT, layers[layer]);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glUseProgram(program);
  gl.glUniform1f(modeLocation, 2.0f);
  std::array<Pixel, 4> g = draw(triangle(0, 0.0f));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[0][k], layers[0][k], 2e-3) << k;
  EXPECT_NEAR(g[1][3], 0.7f, 2e-3);
  EXPECT_NEAR(g[2][3], 0.2f, 2e-3);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[1][k], (k == 1 ? 1.0f : 0.0f), 1e-2) << k;
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  glDeleteTextures(1, &maps);
}

TEST_F(SkinnedMesh, TheRingSurfaceGlowsInTheRingColourOnlyOutsideItsInnerRadius) {
  gl.glUseProgram(program);
  gl.glUniform1f(modeLocation, 3.0f);
  gl.glUniform3f(ringColourLocation, 0, 1, 5);
  gl.glUniform1f(ringPhaseLocation, 0);
  // The centre of the triangle lies at radius 0 of the ring: no glow there.
  EXPECT_EQ(draw(triangle(0, 0.0f))[2][2], 0.0f);
  // Moved so the centre of the picture sees a point at radius 1.5 along +x (phase 0: lit).
  std::vector<Vertex> outer = triangle(0, 0.0f);
  for (Vertex& v : outer) v.position[0] += 1.5f;
  const std::array<float, 16> back = translation(-1.5f, 0, 0);
  gl.glUniformMatrix4fv(modelLocation, 1, GL_FALSE, back.data());
  Pixel glow = draw(outer)[2];
  const std::array<float, 16> identity = translation(0, 0, 0);
  gl.glUniformMatrix4fv(modelLocation, 1, GL_FALSE, identity.data());
  EXPECT_GT(glow[2], 0.0f);
  EXPECT_EQ(glow[0], 0.0f);
  EXPECT_NEAR(glow[1] / glow[2], 0.2f, 1e-3);
}

}  // namespace
