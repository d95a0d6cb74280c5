// mesh_programs_gl_test.cpp — the four mesh extraction programs run in the scene's order and
// held against the host reference of the same dual-contouring scheme.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shaders/program_ids.h"
#include "shaders/stage_texts.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_buffers.h"
#include "tests/shaders/gl_harness.h"
#include "tests/shaders/mesh_reference.h"
#include "tests/support/gl_test_context.h"

namespace {

using meshref::Vec3;

// The compute text of each extraction program.
constexpr int samplingText = 7, crossingsText = 3, verticesText = 6, trianglesText = 5;
constexpr int shapeRotationLocation = 300, shapeOffsetLocation = 301;

constexpr GLsizeiptr vertexBytes = 33554432, indexBytes = 8388608;

struct GpuMesh {
  std::vector<std::array<float, 4>> edges;
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  uint32_t indexCount = 0, vertexCount = 0;
};

// The GPU side of the extraction: programs and buffers made once, run per shape.
class MeshPrograms : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext();
    for (int text : {samplingText, crossingsText, verticesText, trianglesText})
      programs.push_back(buildTestProgram({{GL_COMPUTE_SHADER, stageTexts[text]}}));
    gridValues = createStorageBuffer(meshref::pointCount * 16);
    edgeTable = createStorageBuffer(meshref::edgeCount * 16);
    cellVertex = createStorageBuffer(meshref::cellCount * 16);
    meshVertices = createStorageBuffer(vertexBytes);
    meshIndices = createStorageBuffer(indexBytes);
    drawCommand = createStorageBuffer(24);
  }

  static GpuMesh extract(const meshref::ShapeParams& shape, float relaxation) {
    for (GLuint program : programs) {
      EXPECT_NE(program, 0u);
      if (program == 0) return {};
    }
    // The shape is the sampling and crossing programs'; only the vertex program reads tuning.
    for (GLuint program : {programs[0], programs[1]}) {
      gl.glUseProgram(program);
      gl.glUniform1f(shapeRotationLocation, shape.rotation);
      gl.glUniform3f(shapeOffsetLocation, shape.offset[0], shape.offset[1], shape.offset[2]);
    }
    gl.glUseProgram(programs[2]);
    gl.glUniform4f(tuningLocation, relaxation, 0, 0, 0);
    gl.glUseProgram(programs[0]);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, gridValues);
    gl.glDispatchCompute(33, 1, 1);
    gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);

    gl.glUseProgram(programs[1]);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, edgeTable);
    gl.glDispatchCompute(33, 1, 3);
    gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);

    const uint32_t reset[6] = {0, 1, 0, 0, 0, 0};
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, drawCommand);
    gl.glBufferData(GL_SHADER_STORAGE_BUFFER, sizeof reset, reset, GL_DYNAMIC_DRAW);
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    gl.glMemoryBarrier(GL_ATOMIC_COUNTER_BARRIER_BIT);

    gl.glUseProgram(programs[2]);
    gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 0, drawCommand);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, cellVertex);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, meshVertices);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, edgeTable);
    gl.glDispatchCompute(32, 1, 1);
    gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT);
    gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 0, 0);

    gl.glUseProgram(programs[3]);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, drawCommand);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, meshIndices);
    gl.glDispatchCompute(33, 1, 3);
    gl.glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    for (GLuint binding = 0; binding < 4; ++binding)
      gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, 0);
    gl.glUseProgram(0);

    GpuMesh mesh;
    std::vector<uint32_t> command = readStorageBuffer<uint32_t>(drawCommand, 6);
    mesh.indexCount = command[0];
    mesh.vertexCount = command[5];
    EXPECT_EQ(command[1], 1u);
    mesh.edges = readStorageBuffer<std::array<float, 4>>(edgeTable, meshref::edgeCount);
    for (const auto& v : readStorageBuffer<std::array<float, 4>>(meshVertices, mesh.vertexCount))
      mesh.vertices.push_back({v[0], v[1], v[2]});
    mesh.indices = readStorageBuffer<uint32_t>(meshIndices, mesh.indexCount);
    return mesh;
  }

  static std::vector<GLuint> programs;
  static GLuint gridValues, edgeTable, cellVertex, meshVertices, meshIndices, drawCommand;
};

std::vector<GLuint> MeshPrograms::programs;
GLuint MeshPrograms::gridValues, MeshPrograms::edgeTable, MeshPrograms::cellVertex,
    MeshPrograms::meshVertices, MeshPrograms::meshIndices, MeshPrograms::drawCommand;

using Triangle = std::array<Vec3, 3>;

// Triangles by their corner positions, each turned to start at its least corner (keeping its
// winding), then sorted: the same mesh whatever order the atomics handed out.
std::vector<Triangle> canonical(std::vector<Triangle> triangles) {
  for (Triangle& t : triangles) std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

std::vector<Triangle> gpuTriangles(const GpuMesh& mesh) {
  std::vector<Triangle> triangles;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    Triangle t;
    for (int k = 0; k < 3; ++k) {
      uint32_t index = mesh.indices[i + k];
      EXPECT_LT(index, mesh.vertices.size());
      t[k] = index < mesh.vertices.size() ? mesh.vertices[index] : Vec3{};
    }
    triangles.push_back(t);
  }
  return canonical(triangles);
}

std::vector<Triangle> hostTriangles(const meshref::Mesh& mesh) {
  std::vector<Triangle> triangles;
  for (const auto& t : mesh.triangles)
    triangles.push_back({mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]});
  return canonical(triangles);
}

float distance(const Vec3& a, const Vec3& b);

// Whether b is a with the same winding, its corners within tolerance.
bool sameTriangle(const Triangle& a, const Triangle& b, float tolerance) {
  for (int turn = 0; turn < 3; ++turn) {
    bool same = true;
    for (int k = 0; k < 3 && same; ++k) same = distance(a[k], b[(k + turn) % 3]) < tolerance;
    if (same) return true;
  }
  return false;
}

// How many triangles of a have no partner in b. Both lists are sorted by their least corner,
// so a partner lies among the few whose first x is close.
size_t unmatched(const std::vector<Triangle>& a, const std::vector<Triangle>& b, float tolerance) {
  std::vector<bool> used(b.size(), false);
  size_t missing = 0;
  for (const Triangle& t : a) {
    auto from = std::lower_bound(b.begin(), b.end(), t[0][0] - 2 * tolerance,
                                 [](const Triangle& u, float x) { return u[0][0] < x; });
    bool found = false;
    for (auto u = from; u != b.end() && u->at(0)[0] <= t[0][0] + 2 * tolerance && !found; ++u) {
      size_t index = static_cast<size_t>(u - b.begin());
      if (!used[index] && sameTriangle(t, *u, tolerance)) used[index] = found = true;
    }
    if (!found) ++missing;
  }
  return missing;
}

float distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Below this |field| a decision may fall either way between the driver and the host.
constexpr float clearMargin = 2e-6f;
// The crossing normals are central differences over a step of 0.001 of an edge in single
// precision, where the driver's functions and the host's differ in the last bits.
constexpr float normalTolerance = 2e-2f;

const struct ShapeCase {
  meshref::ShapeParams shape;
  float relaxation;
} shapeCases[] = {
    {{}, 0.5f},
    {{0.7f, {0.05f, -0.03f, 0.02f}}, 1.0f},
};

std::vector<meshref::Edge> gpuEdges(const GpuMesh& mesh) {
  std::vector<meshref::Edge> edges;
  for (const auto& e : mesh.edges) edges.push_back({{e[0], e[1], e[2]}, e[3]});
  return edges;
}

TEST_F(MeshPrograms, CrossingsEqualTheHostsWhereverTheFieldDecidesClearly) {
  for (const ShapeCase& c : shapeCases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.shape.rotation);
    GpuMesh gpu = extract(c.shape, c.relaxation);
    ASSERT_EQ(gpu.edges.size(), size_t(meshref::edgeCount));
    int crossings = 0, unclear = 0;
    for (int e = 0; e < meshref::edgeCount; ++e) {
      const int point = e / 3;
      const int x = point % 33, y = point / 33 % 33, z = point / (33 * 33);
      float margin = 0;
      meshref::Edge h = meshref::edgeCrossing(x, y, z, e % 3, c.shape, &margin);
      const auto& g = gpu.edges[e];
      if (margin < clearMargin) {
        ++unclear;
        // Either side is right; whichever it took, the record is well formed.
        EXPECT_TRUE(g[3] == -10.0f || std::fabs(g[3]) < 1) << "edge " << e;
        continue;
      }
      ASSERT_EQ(g[3], h.w) << "edge " << e;
      if (h.w == -10.0f) {
        EXPECT_EQ((std::array<float, 3>{g[0], g[1], g[2]}), (std::array<float, 3>{0, 0, 1})) << "edge " << e;
        continue;
      }
      ++crossings;
      for (int a = 0; a < 3; ++a) ASSERT_NEAR(g[a], h.normal[a], normalTolerance) << "edge " << e;
    }
    EXPECT_GT(crossings, 1000);
    EXPECT_LT(unclear, crossings / 50);
  }
}

TEST_F(MeshPrograms, VerticesAndTrianglesEqualTheHostMeshOfTheSameCrossings) {
  for (const ShapeCase& c : shapeCases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.shape.rotation << ", relaxation " << c.relaxation);
    GpuMesh gpu = extract(c.shape, c.relaxation);
    meshref::Mesh host = meshref::meshFromEdges(gpuEdges(gpu), c.relaxation);
    EXPECT_EQ(gpu.vertexCount, host.vertices.size());
    EXPECT_EQ(gpu.indexCount, host.triangles.size() * 3);
    std::vector<Triangle> a = gpuTriangles(gpu), b = hostTriangles(host);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 1000u);
    EXPECT_EQ(unmatched(a, b, 1e-4f), 0u);
  }
}

TEST_F(MeshPrograms, WithoutRelaxationEveryVertexSitsOnAGridPoint) {
  GpuMesh mesh = extract({}, 0.0f);
  ASSERT_GT(mesh.vertices.size(), 0u);
  for (const Vec3& v : mesh.vertices)
    for (float c : v) EXPECT_EQ(c, std::floor(c));
}

TEST_F(MeshPrograms, AShapeThatCrossesNoEdgeGivesNoTriangles) {
  // Moved far off, the sphere leaves every grid point outside the surface.
  GpuMesh mesh = extract({0, {10, 10, 10}}, 0.5f);
  EXPECT_EQ(mesh.indexCount, 0u);
  EXPECT_EQ(mesh.vertexCount, 0u);
  for (const auto& e : mesh.edges) ASSERT_EQ(e[3], -10.0f);
}

TEST_F(MeshPrograms, ExtractingTwiceGivesTheSameSetOfTriangles) {
  GpuMesh first = extract({}, 0.5f);
  GpuMesh second = extract({}, 0.5f);
  EXPECT_EQ(first.indexCount, second.indexCount);
  EXPECT_EQ(gpuTriangles(first), gpuTriangles(second));
}

}  // namespace
