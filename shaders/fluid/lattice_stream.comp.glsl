// lattice_stream.comp.glsl — streaming of the lattice fluid (mode 0) and its walls (mode 2).
layout(local_size_x = 16, local_size_y = 16) in;

layout(binding = 0) uniform sampler2D latticeColourDeclared;  // unit 0, declared for the table

// The lattice is 1024 rows high: its walls are the first and the last row.
const int bottomRow = 0;
const int topRow = 1023;

void stream(ivec2 cell, ivec2 size) {
  latticeB[latticeIndex(cell, size.x, 0)] = latticeA[latticeIndex(cell, size.x, 0)];
  for (int i = 1; i < 9; ++i) {
    ivec2 to = (cell + latticeDirection[i] + size) % size;
    latticeB[latticeIndex(to, size.x, i)] = latticeA[latticeIndex(cell, size.x, i)];
  }
}

// One wall row in place in lattice A. outward are the three directions that point out of the
// lattice there, inward their opposites in the same order.
void wall(ivec2 cell, int width, int kind, ivec3 outward, ivec3 inward) {
  float f[9];
  float density = 0.0;
  for (int i = 0; i < 9; ++i) {
    f[i] = latticeA[latticeIndex(cell, width, i)];
    density += f[i];
  }
  if (kind == 0) {
    for (int i = 0; i < 9; ++i) f[i] = density * latticeWeight[i];
    for (int k = 0; k < 3; ++k) f[outward[k]] = 0.0;
  } else if (kind == 1) {
    for (int k = 0; k < 3; ++k) {
      f[inward[k]] += f[outward[k]];
      f[outward[k]] = 0.0;
    }
  } else {
    float leaving = f[outward.x] + f[outward.y] + f[outward.z];
    for (int k = 0; k < 3; ++k) f[outward[k]] = 0.0;
    if (density != 0.0)
      for (int i = 0; i < 9; ++i) f[i] *= (density + latticeWeight[i] * leaving) / density;
  }
  for (int i = 0; i < 9; ++i) latticeA[latticeIndex(cell, width, i)] = f[i];
}

void main() {
  ivec2 size = ivec2(gl_NumWorkGroups.xy * gl_WorkGroupSize.xy);
  ivec2 cell = ivec2(gl_GlobalInvocationID.xy);
  if (latticeMode == 0) {
    stream(cell, size);
  } else if (latticeMode == 2 && cell.y == 0) {
    // One invocation per column does both of its wall cells, whatever the dispatch height.
    int kind = int(wallKind + 0.5);
    wall(ivec2(cell.x, bottomRow), size.x, kind, ivec3(4, 7, 8), ivec3(3, 5, 6));
    wall(ivec2(cell.x, topRow), size.x, kind, ivec3(3, 5, 6), ivec3(4, 7, 8));
  }
}
