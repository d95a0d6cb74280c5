// depth_of_field_second.frag.glsl — program 21: the second half of the hexagonal lens blur,
// then the bloom, then the text or image overlay of the moment.
// Samplers sit at the sampler locations, where no engine call lands.
layout(location = 9) uniform float aperture = 0.0;
layout(location = 10) uniform float focusDistance = 2.0;
layout(location = 11) uniform float maxBlur = 1.0;  // pixels
layout(location = 12) uniform float neighbourRatio = 2.0;
layout(location = 958) uniform float layer = 0.0;
layout(location = 959) uniform float overlayStrength = 0.0;
layout(location = 960) uniform vec2 overlayCentre = vec2(0.5, 0.5);
layout(location = 961) uniform float overlayRotation = 0.0;  // radians
layout(location = 962) uniform float overlayScale = 1.0;
layout(location = 963) uniform vec3 textColour = vec3(1.0, 1.0, 1.0);
layout(location = 964) uniform float verticalOffset = 0.5;
layout(location = 965) uniform float imageMode = 0.0;
layout(location = 966) uniform float imageAspect = 0.48;
layout(location = 967) uniform float clampSwitch = 1.0;
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
// The first pass's outputs: colour premultiplied by blur size, the size in alpha.
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D bothDirections;
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D firstDirection;
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D bloom;
layout(location = FOURTH_SAMPLER_LOCATION, binding = 30) uniform sampler2DArray textLayers;
layout(location = FIFTH_SAMPLER_LOCATION, binding = 31) uniform sampler2DArray images;

in vec2 uv;
layout(location = 0) out vec4 colour;

// Bounds the gathers whatever the uniforms say.
const int maxSteps = 256;

// As the first pass, with the sizes read from the first pass; a neighbour much smaller than
// the mean is left out too, so a sharp background does not shrink a blurred foreground.
vec4 gather(sampler2D source, vec2 direction) {
  vec4 sum = vec4(0.0);
  float total = 0.0;
  int steps = min(int(ceil(maxBlur - 0.5)), maxSteps);
  for (int k = 0; k < steps; ++k) {
    float i = float(k) + 0.5;
    vec4 s = textureLod(source, uv + direction * 0.98 * i * pixelsize, 0.0);
    float size = s.a;
    float w = step(i, size) / (size * size);
    if (k > 0) {
      float mean = sum.a / total;
      if (size > neighbourRatio * mean || size < mean / neighbourRatio) w = 0.0;
    }
    if (i + 1.0 > size) w *= 2.0;
    sum += s * w;
    total += w;
  }
  return sum / total;
}

void main() {
  vec3 c;
  if (maxBlur > 1.0) {
    vec4 sum = 0.5 * gather(firstDirection, vec2(-0.866025, -0.5)) + gather(bothDirections, vec2(0.0, 1.0));
    c = sum.rgb / sum.a;
  } else {
    c = texture(bothDirections, uv).rgb;
  }

  vec3 glow = abs(texture(bloom, uv).rgb);
  if (0.01 * (glow.r + glow.g + glow.b) > 1000.0) glow = vec3(3000.0);
  c += glow;

  vec2 k = (uv - overlayCentre) / overlayScale;
  k.y *= pixelsize.x / pixelsize.y;  // height / width: the overlay keeps its own proportions
  bool image = imageMode > 0.5;
  if (image) k.y *= -imageAspect;  // images are stored top row first
  k = cos(overlayRotation) * k + sin(overlayRotation) * vec2(k.y, -k.x);
  k.y += verticalOffset / 12.0;
  vec2 t = clampSwitch > 0.5 ? clamp(k + 0.5, 0.0, 1.0) : k + 0.5;
  if (image) {
    vec4 picture = texture(images, vec3(t, layer));
    c = mix(c, overlayStrength * picture.rgb, clamp(overlayStrength, 0.0, 1.0) * picture.a);
  } else {
    c = mix(c, textColour, overlayStrength * texture(textLayers, vec3(t, layer)).r);
  }

  vec4 result = vec4(c, 1.0);
  float power = dot(result, result);
  colour = isnan(power) || isinf(power) ? vec4(0.0) : result;
}
