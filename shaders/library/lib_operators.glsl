// lib_operators.glsl — combining operators of two distances: chamfered and rounded blends,
// columns and stairs. a and b are the distances, r the blend width, n the number of steps.
float intersectChamfer(float a, float b, float r) {
  float e = max(a, b);
  if (r <= 0.0) return e;
  if ((-a < r && -b < r) || e < 0.0) return max(e, (a + r + b) * sqrt(0.5));
  return e;
}

float unionRound(float a, float b, float r) {
  float e = min(a, b);
  if (a < r && b < r) return min(e, r - sqrt((r - a) * (r - a) + (r - b) * (r - b)));
  return e;
}

float intersectRound(float a, float b, float r) {
  float e = max(a, b);
  if (-a < r && -b < r) return max(e, -(r - sqrt((r + a) * (r + a) + (r + b) * (r + b))));
  return e;
}

// Cuts b out of a, leaving n round columns along the edge.
float subtractColumns(float a, float b, float r, float n) {
  a = -a;
  float e = min(a, b);
  if (a < r && b < r) {
    vec2 v = vec2(a, b);
    float q = r * sqrt(2.0) / ((n - 1.0) * 2.0 + sqrt(2.0));
    rotate45(v);
    v.y += q;
    v.x -= sqrt(2.0) / 2.0 * r;
    v.x -= q * sqrt(2.0) / 2.0;
    if (mod(n, 2.0) == 1.0) v.y += q;
    repeat1(v.y, q * 2.0);
    float o = q - length(v);
    o = max(o, v.x);
    o = min(o, a);
    return -min(o, b);
  }
  return -e;
}

// Joins a and b with n steps across the blend width.
float unionStairs(float a, float b, float r, float n) {
  float d = min(a, b);
  vec2 v = vec2(a, b);
  rotate45(v);
  v = v.yx - (r - r / n) * 0.5 * sqrt(2.0);
  v.x += 0.5 * sqrt(2.0) * r / n;
  repeat1(v.x, r * sqrt(2.0) / n);
  d = min(d, v.y);
  rotate45(v);
  return min(d, distBox2Cheap(v, vec2(0.5 * r / n)));
}
