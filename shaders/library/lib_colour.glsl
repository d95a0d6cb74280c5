// lib_colour.glsl — luminance and the heat colour ramp.
const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722);

float luminance(vec3 c) { return max(0.0, dot(c, LUMA)); }

// Black through red and yellow to white over 0..1, with a blue flash in the middle.
vec3 heatRamp(float x) {
  float t = clamp01(x);
  return clamp01(vec3(sqrt(t), t * t * t, max(sin(PI * 1.75 * t), pow(t, 12.0))));
}
