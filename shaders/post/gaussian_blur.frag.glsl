// gaussian_blur.frag.glsl — program 18: one direction of a separable Gaussian blur whose radius
// follows the screen height, so a scaled-down pass blurs the same share of the picture.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = 3) uniform float direction = 0.0;  // 0 horizontal, 1 vertical
layout(location = 700) uniform float radiusScale = 12.0;
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SCALE_LOCATION) uniform float resolutionDivisor = 1.0;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;

in vec2 uv;
layout(location = 0) out vec4 colour;

// Bounds the loop whatever the uniforms say.
const int maxRadius = 256;

void main() {
  vec2 axis = vec2(1.0, 0.0) + direction * vec2(-1.0, 1.0);
  int n = clamp(int(radiusScale * 720.0 * pixelsize.y / resolutionDivisor), 0, maxRadius);
  vec4 sum = textureLod(source, uv, 0.0);
  float total = 1.0;
  float sigma = float(n) / 3.0;
  for (int i = 1; i <= n; ++i) {
    float w = exp(-float(i * i) / (2.0 * sigma * sigma));
    vec2 offset = axis * float(i) * pixelsize;
    sum += w * (textureLod(source, uv + offset, 0.0) + textureLod(source, uv - offset, 0.0));
    total += 2.0 * w;
  }
  vec4 c = vec4(sum.rgb / total, 1.0);
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
