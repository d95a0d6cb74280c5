// ext_mirror_octant.glsl — mirrors both axes, moves them out by d and folds across the diagonal.
vec2 mirrorOctant(inout vec2 v, vec2 d) {
  vec2 s = sign(v);
  mirror1(v.x, d.x);
  mirror1(v.y, d.y);
  if (v.y > v.x) v = v.yx;
  return s;
}
