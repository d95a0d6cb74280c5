// ext_dist_cone_y.glsl — cone along y: base disc of the given radius at y = 0, apex at y = height.
float distConeY(vec3 p, float radius, float height) {
  vec2 q = vec2(length(p.xz), p.y);
  vec2 g = q - vec2(0.0, height);
  vec2 t = normalize(vec2(height, radius));  // outward normal of the slanted side
  float d = max(dot(g, t), -q.y);
  float s = dot(g, vec2(t.y, -t.x));  // position along the side, from the apex down
  if (q.y > height && s < 0.0) d = max(d, length(g));
  if (q.x > radius && s > length(vec2(height, radius))) d = max(d, length(q - vec2(radius, 0.0)));
  return d;
}
