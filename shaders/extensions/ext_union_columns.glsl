// ext_union_columns.glsl — joins a and b with n round columns across the blend width r.
float unionColumns(float a, float b, float r, float n) {
  if (a < r && b < r) {
    vec2 v = vec2(a, b);
    float q = r * sqrt(2.0) / ((n - 1.0) * 2.0 + sqrt(2.0));
    rotate45(v);
    v.x -= sqrt(2.0) / 2.0 * r;
    v.x += q * sqrt(2.0);
    if (mod(n, 2.0) == 1.0) v.y += q;
    repeat1(v.y, q * 2.0);
    float o = length(v) - q;
    return min(min(o, v.x), min(a, b));
  }
  return min(a, b);
}
