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

// Step k of a gather: the sample at `at` joins the sums.
void gatherStep(sampler2D source, vec2 at, int k, inout vec4 sum, inout float total) {
  float i = float(k) + 0.5;
  vec4 s = gatherSample(source, at);
  float size = s.a;
  float w = step(i, size) / (size * size);
  if (k > 0 && outOfLine(size, sum.a / total)) w = 0.0;
  if (i + 1.0 > size) w *= 2.0;  // the last sample this blur reaches
  sum += s * w;
  total += w;
}

// Two gathers from x, along directionA in a and along directionB in b, in one loop: on the
// software renderer a loop costs more than the steps it runs.
void gatherTwo(sampler2D a, vec2 directionA, sampler2D b, vec2 directionB, vec2 x, out vec4 alongA,
               out vec4 alongB) {
  vec4 sumA = vec4(0.0), sumB = vec4(0.0);
  float totalA = 0.0, totalB = 0.0;
#ifdef FIXED_STEPS
  // A copy for this count (passes/program_switches): the loop unrolls.
  int steps = FIXED_STEPS;
#else
  int steps = min(int(ceil(maxBlur - 0.5)), maxSteps);
#endif
  for (int k = 0; k < steps; ++k) {
    vec2 offset = 0.98 * (float(k) + 0.5) * pixelsize;
    gatherStep(a, x + directionA * offset, k, sumA, totalA);
    gatherStep(b, x + directionB * offset, k, sumB, totalB);
  }
  alongA = sumA / totalA;
  alongB = sumB / totalB;
}

// As the library's texelUnder, which these texts go without: the level-0 texel under `at` of a
// picture at the pass's own size, what a filtered read at a pixel's centre gives there.
vec4 texelUnder(sampler2D picture, vec2 at) {
  ivec2 size = textureSize(picture, 0);
  return texelFetch(picture, clamp(ivec2(at * vec2(size)), ivec2(0), size - 1), 0);
}

vec4 guarded(vec4 c) {
  float power = dot(c, c);
  return isnan(power) || isinf(power) ? vec4(0.0) : c;
}
