// lib_distance.glsl — signed distances of the basic solids: cheap 2D box, capsules, segment,
// hexagonal prism.
float distBox2Cheap(vec2 p, vec2 b) { return maxComp(abs(p) - b); }

// Capsule along y: a cylinder of radius r between y = -l and y = l with round ends.
float distCapsuleY(vec3 p, float r, float l) {
  if (abs(p.y) < l) return length(p.xz) - r;
  return length(vec3(p.x, abs(p.y) - l, p.z)) - r;
}

float distSegment(vec3 p, vec3 a, vec3 b) {
  vec3 ab = b - a;
  // A segment whose ends meet is a point; without the floor 0/0 would make the distance NaN.
  float t = clamp01(dot(p - a, ab) / max(dot(ab, ab), 1e-30));
  return length(a + t * ab - p);
}

float distCapsule(vec3 p, vec3 a, vec3 b, float r) { return distSegment(p, a, b) - r; }

// h.x is the inner radius of the hexagon in the xz plane, h.y the half height along y.
float distHexPrism(vec3 p, vec2 h) {
  vec3 q = abs(p);
  return max(q.y - h.y, max(q.x * sqrt(3.0) * 0.5 + q.z * 0.5, q.z) - h.x);
}
