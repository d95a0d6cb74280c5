// mesh_cells.glsl — the grid's cells and the four edges or cells around one edge, shared by the
// vertex and triangle programs.
const int gridPoints = 33;  // points per axis
const int gridCells = 32;   // cells per axis

int pointIndex(ivec3 g) { return (g.z * gridPoints + g.y) * gridPoints + g.x; }
int cellIndex(ivec3 c) { return (c.z * gridCells + c.y) * gridCells + c.x; }

// The k-th of the four offsets that span the plane across axis: (0,0,0), (0,0,1), (0,1,0),
// (0,1,1) as they are for x, reordered (y, x, z) for y and (y, z, x) for z.
ivec3 acrossOffset(int axis, int k) {
  ivec3 o = ivec3(0, k >> 1, k & 1);
  if (axis == 1) return o.yxz;
  if (axis == 2) return o.yzx;
  return o;
}
