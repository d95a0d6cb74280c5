// ext_dist_box.glsl — exact distance of a box with half extents b.
float distBox(vec3 p, vec3 b) {
  vec3 d = abs(p) - b;
  return length(max(d, vec3(0.0))) + maxComp(min(d, vec3(0.0)));
}
