// skinned_mesh_gl_test.cpp — the engine's skinned column: a rigid, unstretched joint chain that
// sways and repeats, and its draw into a G-buffer with the built-in program, depth-tested.
#include "nodes/skinned_mesh.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "gpu/program_table.h"
#include "gpu/render_target.h"
#include "passes/camera_uniforms.h"
#include "shaders/program_ids.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/heap_count.h"

namespace {

constexpr int frameWidth = 160, frameHeight = 90;
constexpr float spacing = 1.0f;  // the column is 4 high with four joints

using Pixel = std::array<float, 4>;

// Where the matrix takes the point.
std::array<float, 3> apply(const Mat4& m, float x, float y, float z) {
  return {m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12], m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13],
          m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14]};
}

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

class SkinnedColumn : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext();
    buildPrograms(nullptr);
    ParameterDesc desc;
    desc.componentCount = 400;
    for (int i = 0; i < desc.componentCount; ++i) desc.defaults.push(0.0f);
    engine().parameters.addParameter(desc);
    create(mesh);
    create(gBuffer, frameWidth, frameHeight, 4, true, true);
  }

  void SetUp() override {
    float* slot = engine().parameters.current.items;
    for (uint32_t i = 0; i < engine().parameters.current.count; ++i) slot[i] = 0;
    // The camera 8 in front of the column's middle, looking at it; the object at the origin.
    const float camera[10] = {0, 2, 8, 0, 0, -1, 0, 1, 0, 60};
    for (int i = 0; i < 10; ++i) slot[18 + i] = camera[i];
    slot[132] = -1;  // object forward (0, 0, -1)
    slot[134] = 1;   // object up (0, 1, 0)
    renderWidth = frameWidth;
    renderHeight = frameHeight;
  }

  void TearDown() override {
    renderWidth = 1280;
    renderHeight = 720;
  }

  // The column drawn at time into the G-buffer, its depth first cleared to clearDepth; the four
  // outputs of every pixel, bottom row first.
  static std::array<std::vector<Pixel>, 4> draw(float time, float clearDepth = 1) {
    bind(gBuffer);
    glViewport(0, 0, frameWidth, frameHeight);
    glClearColor(0, 0, 0, 0);
    glClearDepth(clearDepth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1);
    drawSkinnedMesh(mesh, time, projectionMatrix(16.0f / 9.0f));
    std::array<std::vector<Pixel>, 4> outputs;
    for (int output = 0; output < 4; ++output) {
      std::vector<Pixel>& pixels = outputs[static_cast<size_t>(output)];
      pixels.resize(frameWidth * frameHeight);
      glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(output));
      glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_FLOAT, pixels.data());
    }
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    unbind(gBuffer);
    return outputs;
  }

  static int covered(const std::vector<Pixel>& base) {
    int count = 0;
    for (const Pixel& p : base) count += p[3] > 0;
    return count;
  }

  static SkinnedMesh mesh;
  static RenderTarget gBuffer;  // four float outputs and depth, as a ray-march scene's
};

SkinnedMesh SkinnedColumn::mesh;
RenderTarget SkinnedColumn::gBuffer;

TEST_F(SkinnedColumn, TheRootStaysAndTheChainBendsRigidlyWithoutStretching) {
  for (float time : {0.0f, 0.7f, 2.5f}) {
    SCOPED_TRACE("time " + std::to_string(time));
    Mat4 joints[skinnedJointCount];
    skinnedMeshPose(time, joints);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(joints[0].m[i], i % 5 == 0 ? 1.0f : 0.0f);
    for (int k = 0; k < skinnedJointCount; ++k) {
      const Mat4& j = joints[k];
      // Columns of the turn are orthonormal.
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          float d =
              j.m[4 * a] * j.m[4 * b] + j.m[4 * a + 1] * j.m[4 * b + 1] + j.m[4 * a + 2] * j.m[4 * b + 2];
          EXPECT_NEAR(d, a == b ? 1.0f : 0.0f, 1e-5f) << "joint " << k;
        }
      if (k == 0) continue;
      // Joint k's rest point, placed by its own matrix and by the one below, one spacing apart.
      auto here = apply(j, 0, spacing * static_cast<float>(k), 0);
      auto below = apply(joints[k - 1], 0, spacing * static_cast<float>(k - 1), 0);
      EXPECT_NEAR(distance(here, below), spacing, 1e-5f) << "joint " << k;
    }
  }
}

TEST_F(SkinnedColumn, ThePoseSwaysWithTimeAndRepeatsAfterFourBeats) {
  Mat4 a[skinnedJointCount], b[skinnedJointCount], c[skinnedJointCount];
  skinnedMeshPose(1.0f, a);
  skinnedMeshPose(2.0f, b);
  skinnedMeshPose(41.0f, c);  // forty beats on
  auto top = [](const Mat4* joints) { return apply(joints[skinnedJointCount - 1], 0, 4, 0); };
  EXPECT_GT(distance(top(a), top(b)), 0.3f);
  // The x sway runs at 0.7 of the z sway's rate: both are back in step after forty beats.
  EXPECT_LT(distance(top(a), top(c)), 1e-3f);
}

TEST_F(SkinnedColumn, ItFillsTheGBufferWhereItStandsAndNowhereElse) {
  std::array<std::vector<Pixel>, 4> g = draw(0);
  int count = covered(g[0]);
  // A column about 1 wide and 4 high, 8 away, under a 60 degree field of view at 160 x 90.
  EXPECT_GT(count, 200);
  EXPECT_LT(count, frameWidth * frameHeight / 3);
  // The middle of the column, in the middle of the picture: plain white, rough, not metallic;
  // a unit normal facing the camera; the distance in alpha close to the camera's 8.
  const size_t centre = static_cast<size_t>(frameHeight / 2) * frameWidth + frameWidth / 2;
  const Pixel base = g[0][centre], normal = g[1][centre], emission = g[2][centre];
  ASSERT_GT(base[3], 0) << "the column misses the picture's centre";
  EXPECT_FLOAT_EQ(base[0], 1);
  EXPECT_NEAR(base[3], 7.5f, 0.6f);
  EXPECT_NEAR(std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]), 1, 1e-2f);
  EXPECT_GT(normal[2], 0.6f);
  EXPECT_FLOAT_EQ(normal[3], 0);
  EXPECT_FLOAT_EQ(emission[3], 1);  // roughness
  // Nothing in the top corners, far from the column.
  EXPECT_EQ(g[0][static_cast<size_t>(frameHeight - 1) * frameWidth][3], 0);
  EXPECT_EQ(g[0][static_cast<size_t>(frameHeight) * frameWidth - 1][3], 0);
}

TEST_F(SkinnedColumn, WhatIsNearerInTheDepthBufferHidesIt) {
  EXPECT_EQ(covered(draw(0, 0.0f)[0]), 0);
  EXPECT_GT(covered(draw(0, 1.0f)[0]), 200);
}

TEST_F(SkinnedColumn, ItBendsInThePicture) {
  // The column's top half moves sideways between two moments of its sway.
  auto columnsCovered = [](const std::vector<Pixel>& base, int row) {
    int first = -1;
    for (int x = 0; x < frameWidth; ++x)
      if (base[static_cast<size_t>(row) * frameWidth + x][3] > 0) return x;
    return first;
  };
  const int row = frameHeight / 2 + 15;  // three quarters up the column
  int early = columnsCovered(draw(1.0f)[0], row), late = columnsCovered(draw(3.0f)[0], row);
  ASSERT_GE(early, 0);
  ASSERT_GE(late, 0);
  EXPECT_GT(std::abs(early - late), 3);
}

TEST_F(SkinnedColumn, ADrawTakesNothingFromTheHeap) {
  draw(0);
  ASSERT_TRUE(heapCountSeesThePlayersBlocks());
  bind(gBuffer);
  Mat4 projection = projectionMatrix(16.0f / 9.0f);
  startHeapCount();
  for (int frame = 0; frame < 3; ++frame) drawSkinnedMesh(mesh, static_cast<float>(frame), projection);
  EXPECT_EQ(stopHeapCount(), 0);
  unbind(gBuffer);
}

}  // namespace
