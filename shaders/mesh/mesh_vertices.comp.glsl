// mesh_vertices.comp.glsl — places one vertex in every cell the surface crosses, relaxed towards
// the crossing planes at the rate tuning.x.
layout(local_size_x = 1, local_size_y = 32, local_size_z = 32) in;

layout(binding = 0, offset = 20) uniform atomic_uint vertexCounter;
layout(std140, binding = 1) buffer CellVertex { uint cellVertex[]; };
layout(std430, binding = 2) buffer MeshVertices { vec4 meshVertices[]; };
layout(std140, binding = 3) buffer EdgeTable { vec4 edgeTable[]; };

void main() {
  ivec3 cell = ivec3(gl_WorkGroupID.x, gl_LocalInvocationID.yz);
  vec3 normals[12];
  float offsets[12];
  int count = 0;
  for (int axis = 0; axis < 3; ++axis) {
    vec3 along = vec3(axis == 0, axis == 1, axis == 2);
    for (int k = 0; k < 4; ++k) {
      ivec3 lower = cell + acrossOffset(axis, k);
      vec4 edge = edgeTable[pointIndex(lower) * 3 + axis];
      if (abs(edge.w) < 1.0) {
        // A negative fraction is measured from the far end.
        float t = edge.w >= 0.0 ? edge.w : 1.0 + edge.w;
        vec3 crossing = vec3(lower) + t * along;
        normals[count] = edge.xyz;
        offsets[count] = dot(edge.xyz, crossing);
        ++count;
      }
    }
  }
  if (count == 0) return;
  uint v = atomicCounterIncrement(vertexCounter);
  vec3 c = vec3(cell);
  for (int step = 0; step < 5; ++step) {
    vec3 pull = vec3(0.0);
    for (int k = 0; k < count; ++k) pull -= normals[k] * (dot(normals[k], c) - offsets[k]);
    c += pull / float(count) * tuning.x;
  }
  cellVertex[cellIndex(cell)] = v;
  meshVertices[v] = vec4(c, 1.0);
}
