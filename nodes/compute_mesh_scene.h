// compute_mesh_scene.h — the scene kind that extracts a triangle mesh from a distance field on
// the GPU; its buffers are made once, sized for the worst case.
#pragma once

#include <GL/gl.h>

#include "nodes/scene_node.h"

class ComputeMeshScene : public SceneNode {
 public:
  void setup() override;  // the scene pipeline, then the buffers and the vertex array
  // Frees the buffers of a set-up node: a tool that reloads its show frees the old nodes.
  ~ComputeMeshScene() override;
  // Extracts the mesh from the distance field on the GPU in four dispatches, then draws it
  // opaque and the sampling grid's lines added on top. The arguments are not used: everything
  // that animates reaches the programs through their parameter bindings.
  void renderScene(float localTime, float showTime, bool capture) override;

  GLuint cellVertex = 0;    // vertex index of each of the 32^3 cells
  GLuint gridValues = 0;    // distance x 10 at each of the 33^3 grid points
  GLuint edgeTable = 0;     // crossing record of each grid edge
  GLuint drawCommand = 0;   // indexed indirect draw command and a vertex counter
  GLuint meshVertices = 0;  // four floats per vertex
  GLuint meshIndices = 0;   // 32-bit triangle indices
  GLuint meshVertexArray = 0;
};
