// depth_of_field_first.frag.glsl — program 20: the first half of a hexagonal lens blur. Each
// pixel gathers along two of the hexagon's directions, weighting neighbours by their own blur
// size, and stores the colour premultiplied by the blur size with the size in alpha, so that
// the second pass can average sizes and colours together.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = 9) uniform float aperture = 0.0;
layout(location = 10) uniform float focusDistance = 2.0;
layout(location = 11) uniform float maxBlur = 1.0;  // pixels
layout(location = 12) uniform float neighbourRatio = 2.0;
layout(location = 13) uniform float wobble = 0.0;
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;  // colour, distance in alpha

in vec2 uv;
layout(location = TIME_LOCATION) out vec4 blurred;         // both directions
layout(location = 1) out vec4 firstDirection;  // the first direction alone

// Bounds the gathers whatever the uniforms say.
const int maxSteps = 256;

float blurSize(float distance) {
  float focus = max(focusDistance, 1e-6);
  return clamp(abs(distance - focus) / focus * aperture * pixelsize.y * 720.0, 1.0, maxBlur);
}

// Samples half a pixel apart from the centre outward; a neighbour counts where its own blur
// reaches this far, and a much larger one (a near object bleeding over) is left out.
vec4 gather(vec2 x, vec2 direction) {
  vec4 sum = vec4(0.0);
  float total = 0.0;
  int steps = min(int(ceil(maxBlur - 0.5)), maxSteps);
  for (int k = 0; k < steps; ++k) {
    float i = float(k) + 0.5;
    vec4 s = textureLod(source, x + direction * 0.98 * i * pixelsize, 0.0);
    float size = blurSize(s.a);
    float w = step(i, size) / (size * size);
    if (k > 0 && size > neighbourRatio * sum.a / total) w = 0.0;
    if (i + 1.0 > size) w *= 2.0;
    sum += vec4(s.rgb * size, size) * w;
    total += w;
  }
  return sum / total;
}

vec4 guarded(vec4 c) {
  float power = dot(c, c);
  return isnan(power) || isinf(power) ? vec4(0.0) : c;
}

void main() {
  if (!(maxBlur > 1.0)) {
    vec4 c = guarded(texture(source, uv));
    blurred = c;
    firstDirection = c;
    return;
  }
  float phase = 1.0 - mod(time, 1.0);
  vec2 amount = wobble * (1.0 - abs(2.0 * uv - 1.0)) * phase;
  vec2 shimmer = amount * vec2(sin(phase + gl_FragCoord.x), cos(phase + gl_FragCoord.y));
  vec2 x = uv + shimmer * pixelsize;
  vec4 first = gather(x, vec2(0.866025, -0.5));
  vec4 second = gather(x, vec2(-0.866025, -0.5));
  firstDirection = guarded(first);
  blurred = guarded(0.5 * (first + second));
}
