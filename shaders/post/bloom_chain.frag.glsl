// bloom_chain.frag.glsl — program 24: one direction of one level of the bloom pyramid. The
// horizontal draw of a level reads the level above it, so shrinking and blurring are one draw.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = BLUR_LEVEL_LOCATION) uniform int level = 0;      // the level being written
layout(location = BLUR_DIRECTION_LOCATION) uniform int direction = 0;  // 0 horizontal, 1 vertical
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);  // of that level
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;                     // every level

in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
  vec2 axis = direction == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
  float sourceLevel = float(max(level - (1 - direction), 0));
#ifdef FIXED_TAPS
  // A copy for one kind of draw (passes/blur_pyramid_pass): with its sigma and stride fixed
  // the loop unrolls and the weights fold into constants.
  float sigma = 8.0 * (0.15 + 0.15 * FIXED_ABOVE_FIRST);
#else
  float sigma = 8.0 * (0.15 + 0.15 * clamp01(float(level)));
#endif
  // Taps past 3.16 sigma weigh under exp(-5) of the centre's, together a quarter of a percent
  // of the weights, and are left out: all beyond 3 at level 0 (sigma 1.2), where they would
  // cost more than half of its reads, and beyond 7 from level 1 on (sigma 2.4).
  int reach = min(8, int(sigma * sqrt(10.0)));
  // A source at this level's size has its texels at the taps: two neighbours are then one
  // linear read between them with the sum of their weights, half the reads. The stride, not a
  // branch, chooses: a renderer that runs both sides of a branch would read both ways.
#ifdef FIXED_TAPS
  int stride = FIXED_STRIDE;
#else
  int stride = float(level) == sourceLevel ? 2 : 1;
#endif
  vec3 sum = vec3(0.0);
  float total = 0.0;
  // The weights by products rather than an exp each: g(i + 1) = g(i) step(i), where step(i) =
  // exp(-(2i + 1) / (2 sigma^2)) itself shrinks by exp(-1 / sigma^2) from one tap to the next.
  float g = exp(-float(reach * reach) / (2.0 * sigma * sigma));
  float step = exp((2.0 * float(reach) - 1.0) / (2.0 * sigma * sigma)), shrink = exp(-1.0 / (sigma * sigma));
  for (int i = -reach; i <= reach; i += stride) {
    float a = g;
    g *= step;
    step *= shrink;
    float b = stride == 2 && i < reach ? g : 0.0;
    if (stride == 2) {
      g *= step;
      step *= shrink;
    }
    sum += (a + b) * textureLod(source, uv + axis * (float(i) + b / (a + b)) * pixelsize, sourceLevel).rgb;
    total += a + b;
  }
  vec4 c = vec4(sum / total, 0.0);
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
