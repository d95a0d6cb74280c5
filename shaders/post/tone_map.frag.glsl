// tone_map.frag.glsl — program 25: the last step of the chain. Adds the glows to the picture,
// maps it through the filmic curve and grades it (grain, lift/gamma/gain, saturation, split
// toning, vignette, the eye's afterimage glare, fade), dithers and encodes it as sRGB.
// Samplers and the image sit at the sampler locations, where no engine call lands.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = CAMERA_POSITION_LOCATION) uniform vec3 cameraPosition = vec3(1.0, 1.0, 1.0);
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = CAMERA_UP_LOCATION) uniform vec3 cameraUp = vec3(0.0, 1.0, 0.0);
layout(location = RAY_FIELD_OF_VIEW_LOCATION) uniform float fieldOfView = 60.0;
layout(location = RASTER_FIELD_OF_VIEW_LOCATION) uniform float rasterFieldOfView = 60.0;
layout(location = EYE_INPUT_SCALE_LOCATION) uniform float eyeInputScale = 0.1;
layout(location = 800) uniform vec3 lift = vec3(0.0);
layout(location = 801) uniform vec3 gamma = vec3(1.0);
layout(location = 802) uniform vec3 gain = vec3(1.0);
layout(location = 803) uniform float saturation = 1.0;
layout(location = 804) uniform float unused804 = 0.0;
layout(location = 805) uniform float exposure = 1.0;
// Copies built with VIGNETTE_OFF and FILMIC_LINEAR_INPUT draw while this is 0 and the curve's
// power is 1 (passes/program_switches).
layout(location = VIGNETTE_SIZE_LOCATION) uniform float vignetteSize = 0.0;
layout(location = 808) uniform float vignettePower = 0.0;  // exponent of 20
layout(location = GLARE_SWITCH_LOCATION) uniform float glareMix = 0.1;
layout(location = 810) uniform float grain = 0.0;
layout(location = BLOOM_MIX_LOCATION) uniform float bloomMix = 0.1;
layout(location = 812) uniform float pyramidExponent = 0.0;
layout(location = DITHER_LOCATION) uniform float dither = 1.0;
layout(location = 815) uniform vec4 fade = vec4(0.0);  // colour and amount
layout(location = 829) uniform vec3 splitPowerA = vec3(1.0);
layout(location = 830) uniform vec3 splitPowerB = vec3(1.0);
layout(location = 831) uniform float splitAngle = 0.0;     // radians
layout(location = 832) uniform float splitStrength = 0.0;  // its sign flips the sides
layout(location = GRADING_PAIRS_LOCATION) uniform vec2 curveA[8] = vec2[8](vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0));
layout(location = 910) uniform vec2 curveB[8] = vec2[8](vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0));
layout(location = 920) uniform vec2 curveC[8] = vec2[8](vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0));
layout(location = FILMIC_POWER_LOCATION) uniform float curvePower = 1.0;
layout(location = FILMIC_FIRST_LOCATION) uniform float shoulderStrength = 0.15;  // A
layout(location = 932) uniform float linearStrength = 0.40;    // B
layout(location = 933) uniform float linearAngle = 0.16;       // C
layout(location = 934) uniform float toeStrength = 1.0;        // D
layout(location = 935) uniform float toeNumerator = 0.025;     // E
layout(location = 936) uniform float toeDenominator = 0.25;    // F
layout(location = WHITE_POINT_LOCATION) uniform float whitePoint = 8.0;         // W
layout(location = EYE_GLARE_LOCATION) uniform float eyeGlare = 0.1;
layout(location = 990) uniform float debugScale = 80.0;
// A copy built with COUNTERS_OFF draws while this is not 9 (passes/program_switches).
layout(location = DEBUG_VIEW_LOCATION) uniform float debugView = 0.0;
layout(location = 992) uniform float shadowSaturation = 1.0;
layout(location = 993) uniform float midSaturation = 1.0;
layout(location = 994) uniform float highlightSaturation = 1.0;
layout(location = 995) uniform vec2 unused995 = vec2(0.0);
layout(location = 996) uniform vec2 unused996 = vec2(0.0);
layout(location = 997) uniform float unused997 = 0.0;
layout(location = FRAME_INDEX_LOCATION) uniform int frame = 0;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D streakGlare;
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D image;
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D adaptation;  // photoreceptor state
layout(location = FOURTH_SAMPLER_LOCATION, binding = 3) uniform sampler2D pyramid;     // levels 0-7
layout(location = FIFTH_SAMPLER_LOCATION, binding = 4) uniform sampler2D scenePicture;
layout(location = SIXTH_SAMPLER_LOCATION, binding = 1, r32i) uniform coherent iimage2D counters;

in vec2 uv;
layout(location = 0) out vec4 colour;

// Reverses the glare's cone responses into display primaries.
const mat3 glareColour = mat3(vec3(1.14, -1.18, 0.36), vec3(-0.08, 1.02, 0.18), vec3(0.30, -0.11, 1.25));

vec3 filmic(vec3 x) {
  float a = shoulderStrength, b = linearStrength, c = linearAngle;
  float d = toeStrength, e = toeNumerator, f = toeDenominator;
  return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f;
}

vec3 filmicCurve(vec3 c) {
#ifdef FILMIC_LINEAR_INPUT
  return filmic(c) / filmic(vec3(whitePoint));
#else
  return filmic(pow(c, vec3(curvePower))) / filmic(vec3(whitePoint));
#endif
}

float ditherHash(vec2 q) { return fract(sin(dot(q, vec2(12.9898, 78.233))) * 43758.5453); }

vec3 srgbEncode(vec3 c) {
  vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
  return mix(high, 12.92 * c, lessThan(c, vec3(0.0031308)));
}

void main() {
#ifndef COUNTERS_OFF
  if (abs(debugView - 9.0) < 0.5) {
    // The counters of a 4 x 8 tile, then back to zero for the next frame.
    ivec2 tile = ivec2(gl_FragCoord.xy) / ivec2(4, 8);
    int count = imageLoad(counters, tile).r;
    if (ivec2(gl_FragCoord.xy) % ivec2(4, 8) == ivec2(0)) imageStore(counters, tile, ivec4(0));
    colour = vec4(heatRamp(float(count) / debugScale), 1.0);
    return;
  }
#endif

  vec4 glow = vec4(0.0);
  float levelWeights = 0.0;
  for (int i = 0; i < 8; ++i) {
    float w = pow(float(i + 1), pyramidExponent);
    glow += textureLod(pyramid, uv, float(i)) * w;
    levelWeights += w;
  }
  glow /= levelWeights;

  vec4 c = mix(texelUnder(image, uv), glow, bloomMix) + texture(streakGlare, uv) * glareMix;
  c = max(c, 0.0) * exposure;
  c.rgb = filmicCurve(c.rgb);

  float g = cellRandom(vec3(uv, float(frame)) * 10000.0);
  c.rgb = c.rgb * (1.0 + 0.08 * g * grain) + 0.003 * g * grain;

  c.rgb = pow(clamp01(gain * c.rgb + 0.2 * lift * (1.0 - gain * c.rgb)), 1.0 / gamma);
  float l = dot(c.rgb, LUMA);
  float s = saturation * (shadowSaturation * clamp01(1.0 - 2.0 * l) +
                          midSaturation * clamp01(1.0 - 2.0 * abs(0.5 - l)) +
                          highlightSaturation * clamp01(2.0 * l - 1.0));
  c.rgb = l + s * (c.rgb - l);

  c.rgb = clamp(c.rgb, 0.000001, 0.9999);
  float side = clamp(dot(vec2(cos(splitAngle), sin(splitAngle)), 2.0 * uv - 1.0) * sign(splitStrength), -1.0, 1.0);
  c.rgb = mix(c.rgb, pow(c.rgb, 1.0 / mix(splitPowerA, splitPowerB, 0.5 + 0.5 * side)), abs(splitStrength));

#ifndef VIGNETTE_OFF
  vec2 v = abs((uv - 0.5) * 2.0 * vignetteSize);
  float p = pow(20.0, vignettePower);
  c *= max(0.0, 1.0 - pow(v.x, p) - pow(v.y, p));
#endif

  // The eye's afterimage: where the adapted state exceeds the response to the scene now.
  vec3 response = photoreceptor(eyeInputScale * 10.0 * texelUnder(scenePicture, uv).rgb);
  vec3 afterimage = max(vec3(0.0), texelUnder(adaptation, uv).rgb - response);
  c.rgb += eyeGlare * pow(max(vec3(0.0), transpose(glareColour) * afterimage), vec3(1.0 / 1.2));

  c = mix(c, fade, fade.a);

  if (dither > 0.0) {
    float tau = fract(float(frame) / 60.0);
    float n = 0.5 * (ditherHash(uv + 0.07 * tau) + ditherHash(uv + 0.11 * tau));
    c.rgb += 1.4 * (n - 1.0 + 0.5 * clamp01(2.0 * 255.0 * c.rgb)) / 255.0;
  }

  c.rgb = srgbEncode(max(c.rgb, 0.0));
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
