// lib_components.glsl — small vector helpers: the 45-degree turn, a sign without zero, the
// largest and smallest component.
void rotate45(inout vec2 v) { v = (v + vec2(v.y, -v.x)) * sqrt(0.5); }

float signNonZero(float x) { return x < 0.0 ? -1.0 : 1.0; }

float maxComp(vec2 v) { return max(v.x, v.y); }
float maxComp(vec3 v) { return max(max(v.x, v.y), v.z); }
float maxComp(vec4 v) { return max(max(v.x, v.y), max(v.z, v.w)); }
float minComp(vec2 v) { return min(v.x, v.y); }
float minComp(vec3 v) { return min(min(v.x, v.y), v.z); }
float minComp(vec4 v) { return min(min(v.x, v.y), min(v.z, v.w)); }
