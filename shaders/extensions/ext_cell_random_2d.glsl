// ext_cell_random_2d.glsl — one random number per unit cell of the plane: the hash divided by
// 2^30, in -0.5..1.5.
float cellRandom2D(vec2 p) {
  ivec2 cell = ivec2(floor(p));
  return float(hashInt(cell.x + 57 * cell.y)) / 1073741824.0 - 0.5;
}
