// mesh_sample.comp.glsl — samples the shape at every grid point, scaled by 10.
// A 1 x 33 x 33 group would exceed the 1024 invocations a group may have, so each invocation
// walks its column in z; the dispatch stays 33 groups, one per x.
layout(local_size_x = 1, local_size_y = 33, local_size_z = 1) in;

layout(std140, binding = 0) buffer GridValues { float gridValues[]; };

void main() {
  for (int z = 0; z < gridPoints; ++z) {
    ivec3 g = ivec3(gl_WorkGroupID.x, gl_LocalInvocationID.y, z);
    gridValues[pointIndex(g)] = meshShape(gridPosition(vec3(g))) * 10.0;
  }
}
