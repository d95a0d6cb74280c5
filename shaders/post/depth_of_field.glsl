// depth_of_field.glsl — what both halves of the hexagonal lens blur share: their uniforms and
// the directional gather. Samples run half a pixel apart from the centre outward; a neighbour
// counts where its own blur reaches this far, and one whose size is out of line with the mean
// so far (a near object bleeding over, or a sharp one shrinking a blur) is left out.
layout(location = 9) uniform float aperture = 0.0;
layout(location = 10) uniform float focusDistance = 2.0;
// A copy of each half built with BLUR_OFF draws while this is 1 or less (passes/program_switches).
layout(location = DOF_MAX_BLUR_LOCATION) uniform float maxBlur = 1.0;  // pixels; 1 or less turns the blur off
layout(location = 12) uniform float neighbourRatio = 2.0;
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);

// Bounds the gathers whatever the uniforms say.
const int maxSteps = 256;

// Each half's sample at a point: its colour premultiplied by its blur size, the size in alpha.
vec4 gatherSample(sampler2D source, vec2 at);
// Whether a sample of this size stays out of a gather whose sizes so far average mean.
bool outOfLine(float size, float mean);

vec4 gather(sampler2D source, vec2 x, vec2 direction) {
  vec4 sum = vec4(0.0);
  float total = 0.0;
  int steps = min(int(ceil(maxBlur - 0.5)), maxSteps);
  for (int k = 0; k < steps; ++k) {
    float i = float(k) + 0.5;
    vec4 s = gatherSample(source, x + direction * 0.98 * i * pixelsize);
    float size = s.a;
    float w = step(i, size) / (size * size);
    if (k > 0 && outOfLine(size, sum.a / total)) w = 0.0;
    if (i + 1.0 > size) w *= 2.0;  // the last sample this blur reaches
    sum += s * w;
    total += w;
  }
  return sum / total;
}

vec4 guarded(vec4 c) {
  float power = dot(c, c);
  return isnan(power) || isinf(power) ? vec4(0.0) : c;
}
