// skinned_mesh.h — the engine's skinned mesh for the skinned-mesh program: a tapering column
// generated at start-up, bent by a chain of joints that sway with time, drawn into a G-buffer.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/math.h"

// Joints along the column, from the root at its foot up; the root never moves.
constexpr int skinnedJointCount = 4;
// The only mesh a node's link of kind linkSkinnedMesh may name.
constexpr int32_t generatedSkinnedMesh = 0;

// The column's vertex and index buffers in the skinned-mesh program's vertex format.
struct SkinnedMesh {
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  GLuint vertexArray = 0;  // attributes 0-4 and the index buffer
  GLsizei indexCount = 0;
};

// Builds the column (height 4 from the object's origin up, radius 0.55 tapering to 0.2, a
// rounded top) and uploads it; the temporary vertex list is freed again. Like every GL object
// of the show, the mesh lives until the process ends.
void create(SkinnedMesh& mesh);

// The generated mesh every node that links it shares, made by the first call.
const SkinnedMesh& sharedSkinnedMesh();

// The joint matrices of the pose at time (beats), column-major, each the joint's bent frame
// times the inverse of its rest frame. Built on the fixed-function modelview stack, which it
// leaves as it was.
void skinnedMeshPose(float time, Mat4 (&joints)[skinnedJointCount]);

// Draws the mesh posed at time with the skinned-mesh program into the bound framebuffer, a
// four-output G-buffer: parameters bound from the bank, projection as given, depth-tested and
// depth-writing against what is there. Leaves depth testing off and no vertex array bound.
void drawSkinnedMesh(const SkinnedMesh& mesh, float time, const Mat4& projection);
