// ext_cell_random.glsl — one random number per unit cell of space, in -0.5..0.5.
float cellRandom(vec3 p) {
  ivec3 cell = ivec3(floor(p));
  return float(hashInt(cell.x + 57 * cell.y + 113 * cell.z)) / 2147483648.0 - 0.5;
}
