// depth_of_field_second.frag.glsl — program 21: the second half of the hexagonal lens blur,
// then the bloom, then the text or image overlay of the moment.
// Samplers sit at the sampler locations, where no engine call lands.
layout(location = 958) uniform float layer = 0.0;
// A copy built with OVERLAY_OFF draws while this is 0 (passes/program_switches).
layout(location = OVERLAY_STRENGTH_LOCATION) uniform float overlayStrength = 0.0;
layout(location = 960) uniform vec2 overlayCentre = vec2(0.5, 0.5);
layout(location = 961) uniform float overlayRotation = 0.0;  // radians
layout(location = 962) uniform float overlayScale = 1.0;
layout(location = 963) uniform vec3 textColour = vec3(1.0, 1.0, 1.0);
layout(location = 964) uniform float verticalOffset = 0.5;
layout(location = 965) uniform float imageMode = 0.0;
layout(location = 966) uniform float imageAspect = 0.48;
layout(location = 967) uniform float clampSwitch = 1.0;
// The first pass's outputs: colour premultiplied by blur size, the size in alpha.
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D bothDirections;
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D firstDirection;
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D bloom;
layout(location = FOURTH_SAMPLER_LOCATION, binding = 30) uniform sampler2DArray textLayers;
layout(location = FIFTH_SAMPLER_LOCATION, binding = 31) uniform sampler2DArray images;

in vec2 uv;
layout(location = 0) out vec4 colour;

// The first pass stored its samples premultiplied, with their sizes.
vec4 gatherSample(sampler2D source, vec2 at) { return textureLod(source, at, 0.0); }

bool outOfLine(float size, float mean) { return size > neighbourRatio * mean || size < mean / neighbourRatio; }

void main() {
  vec3 c;
#ifdef BLUR_OFF
  c = texelUnder(bothDirections, uv).rgb;
#else
  if (maxBlur > 1.0) {
    vec4 third, fromBoth;
    gatherTwo(firstDirection, vec2(-0.866025, -0.5), bothDirections, vec2(0.0, 1.0), uv, third, fromBoth);
    vec4 sum = 0.5 * third + fromBoth;
    c = sum.rgb / sum.a;
  } else {
    c = texelUnder(bothDirections, uv).rgb;
  }
#endif

  vec3 glow = abs(texelUnder(bloom, uv).rgb);
  if (0.01 * (glow.r + glow.g + glow.b) > 1000.0) glow = vec3(3000.0);
  c += glow;

  // Without an overlay the picture stays as it is (a mix with a share of 0).
#ifndef OVERLAY_OFF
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
#endif

  colour = guarded(vec4(c, 1.0));
}
