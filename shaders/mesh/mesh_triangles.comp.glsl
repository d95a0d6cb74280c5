// mesh_triangles.comp.glsl — joins the vertices of the four cells around every crossed edge with
// two triangles. Each invocation walks its column in z (see mesh_sample.comp.glsl for why).
layout(local_size_x = 1, local_size_y = 33, local_size_z = 1) in;

layout(std430, binding = 0) buffer DrawCommand { uint drawCommand[]; };
layout(std140, binding = 1) buffer CellVertex { uint cellVertex[]; };
layout(std430, binding = 2) buffer MeshIndices { uint meshIndices[]; };
layout(std140, binding = 3) buffer EdgeTable { vec4 edgeTable[]; };

void main() {
  int axis = int(gl_WorkGroupID.z);
  for (int z = 0; z < gridPoints; ++z) {
    ivec3 point = ivec3(gl_WorkGroupID.x, gl_LocalInvocationID.y, z);
    if (abs(edgeTable[pointIndex(point) * 3 + axis].w) > 1.0) continue;
    uint corners[4];
    bool inside = true;
    for (int k = 0; k < 4; ++k) {
      ivec3 cell = point - acrossOffset(axis, k);
      if (any(lessThan(cell, ivec3(0))) || any(greaterThanEqual(cell, ivec3(gridCells)))) {
        inside = false;
        break;
      }
      corners[k] = cellVertex[cellIndex(cell)];
    }
    if (!inside) continue;
    uint first = atomicAdd(drawCommand[0], 3u);
    meshIndices[first] = corners[0];
    meshIndices[first + 1u] = corners[1];
    meshIndices[first + 2u] = corners[2];
    uint second = atomicAdd(drawCommand[0], 3u);
    meshIndices[second] = corners[3];
    meshIndices[second + 1u] = corners[2];
    meshIndices[second + 2u] = corners[1];
  }
}
