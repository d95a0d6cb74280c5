// compute_mesh_scene.cpp — the compute-mesh scene's buffers and its frame: mesh extraction on
// the GPU, then the mesh and the grid lines.
#include "nodes/compute_mesh_scene.h"

#include "core/memory.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "passes/camera_uniforms.h"
#include "passes/pass_timing.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

// Sizes in bytes: room for one vertex per cell and six indices per grid edge, with a margin.
constexpr GLsizeiptr cellVertexBytes = 524288;
constexpr GLsizeiptr gridValueBytes = 574992;
constexpr GLsizeiptr edgeTableBytes = 6899904;
constexpr GLsizeiptr meshVertexBytes = 33554432;
constexpr GLsizeiptr meshIndexBytes = 8388608;
// {count, instanceCount, firstIndex, baseVertex, baseInstance} and the vertex counter.
constexpr GLuint freshDrawCommand[6] = {0, 1, 0, 0, 0, 0};
// 33^3 grid points, three edges each, two ends per line.
constexpr GLsizei gridLineVertices = 215622;
// What a profiler calls the four dispatches of the mesh extraction.
constexpr const char* samplingSection = "mesh/sampling";
constexpr const char* crossingsSection = "mesh/crossings";
constexpr const char* verticesSection = "mesh/vertices";
constexpr const char* trianglesSection = "mesh/triangles";

void useWithParameters(int program) {
  useProgram(program);
  bindParameters(program);
}

void clearScene() {
  glClearColor(0, 0, 0, 0);
  glClearDepth(10000);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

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
  SceneNode::setup();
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

ComputeMeshScene::~ComputeMeshScene() {
  // A node that was never set up holds no GL object and may outlive any context.
  if (!meshVertexArray) return;
  const GLuint buffers[] = {cellVertex, edgeTable, gridValues, meshVertices, meshIndices, drawCommand};
  // The vertex array's name stays: the function table has no entry to delete one, and an
  // empty vertex array holds no memory worth a slot.
  gl.glDeleteBuffers(sizeof buffers / sizeof buffers[0], buffers);
}

void ComputeMeshScene::renderScene(float, float, bool) {
  clearScene();
  glViewport(0, 0, renderWidth, renderHeight);
  Mat4 projection = projectionMatrix(static_cast<float>(renderWidth) / static_cast<float>(renderHeight));

  useWithParameters(programMeshField);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, gridValues);
  beginSectionTiming(samplingSection);
  gl.glDispatchCompute(33, 1, 1);
  gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
  endSectionTiming(samplingSection);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
  gl.glUseProgram(0);

  // The work group's z is the edge axis. Binding 1 keeps the edge table afterwards.
  useWithParameters(programMeshCrossings);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, gridValues);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, edgeTable);
  beginSectionTiming(crossingsSection);
  gl.glDispatchCompute(33, 1, 3);
  gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
  endSectionTiming(crossingsSection);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
  gl.glUseProgram(0);

  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  clearScene();

  // The index count and the vertex counter start every frame at 0, so a second render in a row
  // gives the same mesh.
  gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawCommand);
  gl.glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof freshDrawCommand, freshDrawCommand, GL_DYNAMIC_DRAW);
  if (void* words =
          gl.glMapBufferRange(GL_DRAW_INDIRECT_BUFFER, 0, sizeof freshDrawCommand, GL_MAP_WRITE_BIT)) {
    memCopy(words, freshDrawCommand, sizeof freshDrawCommand);
    gl.glUnmapBuffer(GL_DRAW_INDIRECT_BUFFER);
  }
  gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
  gl.glMemoryBarrier(GL_ATOMIC_COUNTER_BARRIER_BIT);

  useWithParameters(programMeshVertices);
  gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 0, drawCommand);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, cellVertex);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, meshVertices);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, edgeTable);
  beginSectionTiming(verticesSection);
  gl.glDispatchCompute(32, 1, 1);
  gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
  endSectionTiming(verticesSection);
  for (GLuint binding = 3; binding >= 1; --binding) gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, 0);
  gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 0, 0);
  gl.glUseProgram(0);

  useWithParameters(programMeshTriangles);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, drawCommand);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, cellVertex);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, meshIndices);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, edgeTable);
  beginSectionTiming(trianglesSection);
  gl.glDispatchCompute(33, 1, 3);
  endSectionTiming(trianglesSection);
  for (int binding = 3; binding >= 0; --binding)
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(binding), 0);
  gl.glUseProgram(0);

  // The draw reads the command, indices and vertices the two dispatches wrote.
  gl.glMemoryBarrier(GL_COMMAND_BARRIER_BIT | GL_ELEMENT_ARRAY_BARRIER_BIT |
                     GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);

  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  gl.glBindVertexArray(meshVertexArray);
  gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawCommand);
  useWithParameters(programMeshSurface);
  gl.glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, projection.m);
  gl.glDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT, nullptr);
  gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
  gl.glBindVertexArray(0);

  // The grid lines are added on top, weighted by their alpha, and find their ends from the
  // vertex index alone.
  useWithParameters(programGridLines);
  gl.glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, projection.m);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, gridValues);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, edgeTable);
  glDrawArrays(GL_LINES, 0, gridLineVertices);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);

  glDisable(GL_BLEND);
  gl.glUseProgram(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}
