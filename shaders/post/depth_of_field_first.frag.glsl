// depth_of_field_first.frag.glsl — program 20: the first half of a hexagonal lens blur. Each
// pixel gathers along two of the hexagon's directions, weighting neighbours by their own blur
// size, and stores the colour premultiplied by the blur size with the size in alpha, so that
// the second pass can average sizes and colours together.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = 13) uniform float wobble = 0.0;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;  // colour, distance in alpha

in vec2 uv;
layout(location = 0) out vec4 blurred;         // both directions
layout(location = 1) out vec4 firstDirection;  // the first direction alone

float blurSize(float distance) {
  float focus = max(focusDistance, 1e-6);
  return clamp(abs(distance - focus) / focus * aperture * pixelsize.y * 720.0, 1.0, maxBlur);
}

vec4 gatherSample(sampler2D image, vec2 at) {
  vec4 s = textureLod(image, at, 0.0);
  float size = blurSize(s.a);
  return vec4(s.rgb * size, size);
}

bool outOfLine(float size, float mean) { return size > neighbourRatio * mean; }

void main() {
  if (!(maxBlur > 1.0)) {
    vec4 c = guarded(texture(source, uv));
    blurred = c;
    firstDirection = c;
    return;
  }
#ifndef BLUR_OFF
  float phase = 1.0 - mod(time, 1.0);
  vec2 amount = wobble * (1.0 - abs(2.0 * uv - 1.0)) * phase;
  vec2 shimmer = amount * vec2(sin(phase + gl_FragCoord.x), cos(phase + gl_FragCoord.y));
  vec2 x = uv + shimmer * pixelsize;
  vec4 first, second;
  gatherTwo(source, vec2(0.866025, -0.5), source, vec2(-0.866025, -0.5), x, first, second);
  firstDirection = guarded(first);
  blurred = guarded(0.5 * (first + second));
#endif
}
