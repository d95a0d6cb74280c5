// compute_mesh_scene.cpp — the compute-mesh scene's buffers.
#include "nodes/compute_mesh_scene.h"

#include "shell/gl_functions.h"

namespace {

// Sizes in bytes: room for one vertex per cell and six indices per grid edge, with a margin.
constexpr GLsizeiptr cellVertexBytes = 524288;
constexpr GLsizeiptr gridValueBytes = 574992;
constexpr GLsizeiptr edgeTableBytes = 6899904;
constexpr GLsizeiptr meshVertexBytes = 33554432;
constexpr GLsizeiptr meshIndexBytes = 8388608;
// {count, instanceCount, firstIndex, baseVertex, baseInstance} and the vertex counter.
constexpr GLuint freshDrawCommand[6] = {0, 1, 0, 0, 0, 0};

GLuint makeBuffer(GLenum target, GLsizeiptr bytes, const void* data, GLenum usage) {
  GLuint name = 0;
  gl.glGenBuffers(1, &name);
  gl.glBindBuffer(target, name);
  gl.glBufferData(target, bytes, data, usage);
  gl.glBindBuffer(target, 0);
  return name;
}

}  // namespace

void ComputeMeshScene::setup() {
  cellVertex = makeBuffer(GL_SHADER_STORAGE_BUFFER, cellVertexBytes, nullptr, GL_STATIC_DRAW);
  edgeTable = makeBuffer(GL_SHADER_STORAGE_BUFFER, edgeTableBytes, nullptr, GL_STATIC_DRAW);
  gridValues = makeBuffer(GL_SHADER_STORAGE_BUFFER, gridValueBytes, nullptr, GL_STATIC_DRAW);
  meshVertices = makeBuffer(GL_ARRAY_BUFFER, meshVertexBytes, nullptr, GL_DYNAMIC_DRAW);
  meshIndices = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndexBytes, nullptr, GL_DYNAMIC_DRAW);
  drawCommand =
      makeBuffer(GL_DRAW_INDIRECT_BUFFER, sizeof freshDrawCommand, freshDrawCommand, GL_STATIC_DRAW);

  gl.glGenVertexArrays(1, &meshVertexArray);
  gl.glBindVertexArray(meshVertexArray);
  gl.glBindBuffer(GL_ARRAY_BUFFER, meshVertices);
  gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glEnableVertexAttribArray(0);
  // Recorded in the vertex array.
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndices);
  gl.glBindVertexArray(0);
}
