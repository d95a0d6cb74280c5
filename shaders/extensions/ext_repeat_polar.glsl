// ext_repeat_polar.glsl — repeats the plane in n sectors around the origin.

// Turns v into the sector centred on the positive x axis and returns the sector index. Cells
// run from -n/2 to n/2; the one at the seam (angle pi) is folded to its positive index so that
// both sides of the seam get the same cell.
float repeatPolar(inout vec2 v, float n) {
  float sector = TAU / n;
  float angle = atan(v.y, v.x) + sector * 0.5;
  float r = length(v);
  float cell = floor(angle / sector);
  angle = mod(angle, sector) - sector * 0.5;
  v = vec2(cos(angle), sin(angle)) * r;
  if (abs(cell) >= n * 0.5) cell = abs(cell);
  return cell;
}
