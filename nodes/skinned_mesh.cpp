// skinned_mesh.cpp — the generated column, its swaying joints and its draw into a G-buffer.
#include "nodes/skinned_mesh.h"

#include <cstddef>

#include "core/memory.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

// The skinned-mesh program's vertex format, attributes 0 to 4.
struct SkinnedVertex {
  // Sixteen 4-byte values: a stride of 64 bytes with the attributes at offsets 0, 12, 24, 32 and
  // 48. create describes this layout to GL field by field, so a field changed here must change
  // there too.
  float position[3];
  float normal[3];
  float uv[2];
  int32_t joints[4];  // 65536 ends the list early
  float weights[4];
};

constexpr int32_t endOfInfluences = 65536;
constexpr int ringCount = 33;     // rings of vertices from foot to top
constexpr int ringSegments = 24;  // vertices round each ring
constexpr float columnHeight = 4.0f;
constexpr float footRadius = 0.55f, topRadius = 0.2f;
constexpr float jointSpacing = columnHeight / skinnedJointCount;  // joint k sits at k x spacing
constexpr float twoPi = 6.2831853f;
constexpr float quarterTurnsPerBeat = 0.25f;  // sway: one full period in four beats

float radiusAt(float y) { return footRadius + (topRadius - footRadius) * y / columnHeight; }

// Each vertex follows the two joints around its height, blended linearly between them.
void influence(float y, SkinnedVertex& v) {
  // y must not be negative, as k is used as a joint index. At 1.25 spacings, below the last joint,
  // joints 1 and 2 get weights 0.75 and 0.25.
  float t = y / jointSpacing;
  int k = floatToInt(mathFloor(t));
  // No joint lies above the last one to blend with; at the top ring t reaches skinnedJointCount,
  // and k + 1 would index past the matrices.
  if (k >= skinnedJointCount - 1) {
    v.joints[0] = skinnedJointCount - 1;
    v.weights[0] = 1;
    v.joints[1] = endOfInfluences;
    return;
  }
  float f = t - static_cast<float>(k);
  v.joints[0] = k;
  v.weights[0] = 1 - f;
  v.joints[1] = k + 1;
  v.weights[1] = f;
  v.joints[2] = endOfInfluences;
}

void enableAttribute(GLuint index, GLint size, GLenum type, size_t offset) {
  const void* at = reinterpret_cast<const void*>(offset);
  if (type == GL_INT) {
    gl.glVertexAttribIPointer(index, size, type, sizeof(SkinnedVertex), at);
  } else {
    gl.glVertexAttribPointer(index, size, type, GL_FALSE, sizeof(SkinnedVertex), at);
  }
  gl.glEnableVertexAttribArray(index);
}

}  // namespace

void create(SkinnedMesh& mesh) {
  // The rings, then one apex that rounds the top off.
  const int vertexCount = ringCount * ringSegments + 1;
  // 32 bands of 24 quads plus a cap of 24 make 1560 triangles, so 4680 indices over 793 vertices.
  const int triangleCount = (ringCount - 1) * ringSegments * 2 + ringSegments;
  auto* vertices = static_cast<SkinnedVertex*>(memAlloc(sizeof(SkinnedVertex) * vertexCount));
  auto* indices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t) * 3 * triangleCount));
  // The side's normal leans up by the taper's slope.
  const float slope = (footRadius - topRadius) / columnHeight;
  for (int r = 0; r < ringCount; ++r) {
    float y = columnHeight * static_cast<float>(r) / (ringCount - 1);
    for (int s = 0; s < ringSegments; ++s) {
      float a = twoPi * static_cast<float>(s) / ringSegments;
      SkinnedVertex& v = vertices[r * ringSegments + s];
      float radius = radiusAt(y);
      v.position[0] = radius * mathSin(a);
      v.position[1] = y;
      v.position[2] = radius * mathCos(a);
      // The radius shrinks by 0.35 over a height of 4, so slope is 0.0875 and this vector stands
      // at right angles to the side line.
      Vec3 normal = normalized(Vec3{mathSin(a), slope, mathCos(a)});
      v.normal[0] = normal.x;
      v.normal[1] = normal.y;
      v.normal[2] = normal.z;
      v.uv[0] = static_cast<float>(s) / ringSegments;
      v.uv[1] = y / columnHeight;
      influence(y, v);
    }
  }
  SkinnedVertex& apex = vertices[vertexCount - 1];
  apex.position[1] = columnHeight + topRadius;
  apex.normal[1] = 1;
  apex.uv[0] = 0.5f;
  apex.uv[1] = 1;
  // The top ring's height is passed, not the apex's own 4.2; the apex follows the last joint alone
  // like that ring, so the cap stays rigid.
  influence(columnHeight, apex);

  // Counter-clockwise seen from outside.
  uint32_t* index = indices;
  for (int r = 0; r + 1 < ringCount; ++r) {
    for (int s = 0; s < ringSegments; ++s) {
      uint32_t a = static_cast<uint32_t>(r * ringSegments + s);
      // The modulo closes the ring: in the first band s = 23 gives a = 23, b = 0, c = 47 and d =
      // 24.
      uint32_t b = static_cast<uint32_t>(r * ringSegments + (s + 1) % ringSegments);
      uint32_t c = a + ringSegments, d = b + ringSegments;
      *index++ = a, *index++ = b, *index++ = d;
      *index++ = a, *index++ = d, *index++ = c;
    }
  }
  for (int s = 0; s < ringSegments; ++s) {
    uint32_t top = static_cast<uint32_t>((ringCount - 1) * ringSegments);
    *index++ = top + static_cast<uint32_t>(s);
    *index++ = top + static_cast<uint32_t>((s + 1) % ringSegments);
    *index++ = static_cast<uint32_t>(vertexCount - 1);
  }
  mesh.indexCount = 3 * triangleCount;

  gl.glGenVertexArrays(1, &mesh.vertexArray);
  gl.glBindVertexArray(mesh.vertexArray);
  gl.glGenBuffers(1, &mesh.vertexBuffer);
  gl.glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
  gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(SkinnedVertex) * vertexCount), vertices,
                  GL_STATIC_DRAW);
  enableAttribute(0, 3, GL_FLOAT, offsetof(SkinnedVertex, position));
  enableAttribute(1, 3, GL_FLOAT, offsetof(SkinnedVertex, normal));
  enableAttribute(2, 2, GL_FLOAT, offsetof(SkinnedVertex, uv));
  enableAttribute(3, 4, GL_INT, offsetof(SkinnedVertex, joints));
  enableAttribute(4, 4, GL_FLOAT, offsetof(SkinnedVertex, weights));
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Recorded in the vertex array.
  gl.glGenBuffers(1, &mesh.indexBuffer);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint32_t) * mesh.indexCount),
                  indices, GL_STATIC_DRAW);
  // The vertex array goes first: unbinding the index buffer while it is bound would erase the
  // index buffer from it and leave glDrawElements without indices.
  gl.glBindVertexArray(0);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  memFree(indices);
  memFree(vertices);
}

const SkinnedMesh& sharedSkinnedMesh() {
  static SkinnedMesh mesh;
  // Zero is never a generated vertex array name, so it marks a mesh not built yet. The first call
  // needs a current GL context.
  if (mesh.vertexArray == 0) create(mesh);
  return mesh;
}

void skinnedMeshPose(float time, Mat4 (&joints)[skinnedJointCount]) {
  // The fixed-function matrix stack does the arithmetic here; the push and pop restore the
  // caller's model-view matrix, but the matrix mode stays GL_MODELVIEW.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  float phase = twoPi * quarterTurnsPerBeat * time;
  for (int k = 0; k < skinnedJointCount; ++k) {
    // Joint k's bent frame: the one below it, up by one spacing, turned about z and x by a sway
    // that runs up the column a little late at every joint.
    if (k > 0) {
      // Joint 0 skips this and keeps the identity, so the foot stays still.
      float lag = 0.9f * static_cast<float>(k);
      glTranslatef(0, jointSpacing, 0);
      glRotatef(24.0f * mathSin(phase - lag), 0, 0, 1);
      glRotatef(14.0f * mathCos(0.7f * phase - 1.3f * lag), 1, 0, 0);
    }
    // The inner pair keeps the rest-frame shift out of the chain the next joint builds on. Without
    // sway the two shifts cancel and every matrix is the identity.
    glPushMatrix();
    glTranslatef(0, -jointSpacing * static_cast<float>(k), 0);  // undoes the rest frame
    glGetFloatv(GL_MODELVIEW_MATRIX, joints[k].m);
    glPopMatrix();
  }
  glPopMatrix();
}

void drawSkinnedMesh(const SkinnedMesh& mesh, float time, const Mat4& projection) {
  Mat4 joints[skinnedJointCount];
  skinnedMeshPose(time, joints);
  useProgram(programSkinnedMesh);
  bindParameters(programSkinnedMesh);
  gl.glUniform1f(timeLocation, time);
  gl.glUniform1i(frameIndexLocation, frameIndex);
  Vec2 pixel = pixelSize(static_cast<float>(renderWidth), static_cast<float>(renderHeight));
  gl.glUniform2f(pixelSizeLocation, pixel.x, pixel.y);
  gl.glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, projection.m);
  // One call reads all matrices on from joints[0], which needs Mat4 to be exactly sixteen floats.
  gl.glUniformMatrix4fv(jointMatricesLocation, skinnedJointCount, GL_FALSE, joints[0].m);
  // Blending would mix the normals and distances that the G-buffer stores.
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  gl.glBindVertexArray(mesh.vertexArray);
  glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
  gl.glBindVertexArray(0);
  // The depth function, depth writes and disabled blending stay as set above for whatever draws
  // next.
  glDisable(GL_DEPTH_TEST);
  gl.glUseProgram(0);
}
