// reflection_resolve.frag.glsl — program 28: the reflection of each pixel read from the glossy
// pyramid at the level its roughness and reflection distance call for, with a confidence.
layout(location = 11) uniform float far = 1000.0;
layout(location = 24) uniform float debugView = 0.0;  // 5.x: pyramid level 10 * x
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D pyramid;         // alpha: reflection distance
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D pyramidNormals;  // alpha: weight
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D gbufferColour;   // alpha: distance
layout(location = FOURTH_SAMPLER_LOCATION, binding = 3) uniform sampler2D gbufferMaterial;  // alpha: roughness

in vec2 uv;
layout(location = 0) out vec4 resolved;  // alpha: confidence

void main() {
  if (debugView >= 5.0 && debugView < 6.0) {
    float shown = 10.0 * fract(debugView);
    resolved = uv.x < 0.5 ? vec4(textureLod(pyramid, uv, shown).rgb, 1.0)
                          : vec4(heatRamp(textureLod(pyramidNormals, uv, shown).a), 1.0);
    return;
  }
  float r = texture(gbufferMaterial, uv).a;
  float surfaceDistance = max(texture(gbufferColour, uv).a, 1e-6);
  float reflectionDistance = textureLod(pyramid, uv, 0.0).a;
  // How wide the reflected cone has grown by the time it reaches what it reflects.
  float z = clamp(r * reflectionDistance / surfaceDistance, 0.0, r);
  z = mix(z, r, r);
  float coneAngle = atan(0.75 * z * z / 0.25);
  float lod = 8.0 * pow(coneAngle, 0.25) - 0.5;
  vec2 spacing = exp2(lod) * pixelsize;

  vec4 centreNormal = textureLod(pyramidNormals, uv, lod);
  vec3 nc = centreNormal.xyz;
  vec3 sum = 6.0 * centreNormal.a * textureLod(pyramid, uv, lod).rgb;
  float total = 6.0 * centreNormal.a;
  // Four taps at half spacing on the axes (weight 4), four at full spacing on the axes and four
  // at half spacing on the diagonals (weight 1).
  for (int i = 0; i < 12; ++i) {
    int k = i & 3;
    vec2 axis = k < 2 ? vec2(k == 0 ? -1.0 : 1.0, 0.0) : vec2(0.0, k == 2 ? -1.0 : 1.0);
    vec2 diagonal = vec2((k & 1) == 0 ? -0.5 : 0.5, (k & 2) == 0 ? -0.5 : 0.5);
    vec2 offset = i < 4 ? 0.5 * axis : (i < 8 ? axis : diagonal);
    float weight = i < 4 ? 4.0 : 1.0;
    vec2 t = uv + offset * spacing;
    vec4 tapNormal = textureLod(pyramidNormals, t, lod);
    float w = weight * tapNormal.a * clamp01(dot(tapNormal.xyz, nc));
    sum += w * textureLod(pyramid, t, lod).rgb;
    total += w;
  }
  // smoothstep needs its edges in rising order: 1 - smoothstep(a, b, x) is the falling one.
  float confidence = clamp01(total / 30.0) * (1.0 - smoothstep(0.6, 0.9, z)) *
                     (1.0 - smoothstep(0.1 * far, 0.8 * far, reflectionDistance));
  resolved = vec4(sum / max(total, 0.001), confidence);
  if (isBad(dot(resolved, resolved))) resolved = vec4(0.0);
}
