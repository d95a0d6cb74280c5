// ext_cell_random_2d.glsl — one random number per unit cell of the plane, in -0.5..0.5.
float cellRandom2D(vec2 p) {
  ivec2 cell = ivec2(floor(p));
  return float(hashInt(cell.x + 57 * cell.y)) / 2147483648.0 - 0.5;
}
