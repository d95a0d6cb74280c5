// ext_repeat1_clamped.glsl — repeat1 limited to the cells lo..hi: beyond them the end cells
// extend to infinity.
float repeat1Clamped(inout float x, float size, float lo, float hi) {
  float cell = repeat1(x, size);
  if (cell > hi) {
    x += size * (cell - hi);
    cell = hi;
  }
  if (cell < lo) {
    x += size * (cell - lo);
    cell = lo;
  }
  return cell;
}
