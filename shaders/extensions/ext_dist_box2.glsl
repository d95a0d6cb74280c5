// ext_dist_box2.glsl — exact distance of a 2D box with half extents b.
float distBox2(vec2 p, vec2 b) {
  vec2 d = abs(p) - b;
  return length(max(d, vec2(0.0))) + maxComp(min(d, vec2(0.0)));
}
