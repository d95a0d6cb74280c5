// ext_cell_random.glsl — one random number per unit cell of space: the hash divided by 2^30,
// in -0.5..1.5.
float cellRandom(vec3 p) {
  ivec3 cell = ivec3(floor(p));
  return float(hashInt(cell.x + 57 * cell.y + 113 * cell.z)) / 1073741824.0 - 0.5;
}
