// reflection_filter.frag.glsl — program 29: one level of the glossy-reflection pyramid, each
// texel a weighted mean of the level below where the neighbours' reflected directions fall
// inside the surface's specular lobe.
layout(location = CAMERA_POSITION_LOCATION) uniform vec3 cameraPosition = vec3(1.0);
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = CAMERA_UP_LOCATION) uniform vec3 cameraUp = vec3(0.0, 1.0, 0.0);
layout(location = RAY_FIELD_OF_VIEW_LOCATION) uniform float fieldOfView = 60.0;   // vertical, degrees
layout(location = 10) uniform float depthTolerance = 1.0;  // relative distance change that drops a tap
layout(location = 39) uniform float jitter = 1.0;         // above 0: the G-buffer pass's sub-pixel jitter
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize;           // of the level being written
layout(location = LEVEL_LOCATION) uniform float level = 0.0;        // the level read: 0 reads the pass inputs
layout(location = FRAME_INDEX_LOCATION) uniform int frame = 0;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D reflection;      // alpha: reflection distance
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D normals;         // alpha: weight above level 0
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D gbufferColour;   // alpha: distance
layout(location = FOURTH_SAMPLER_LOCATION, binding = 3) uniform sampler2D gbufferMaterial;  // alpha: roughness

in vec2 ndc;
in vec2 uv;
layout(location = 0) out vec4 filtered;
layout(location = 1) out vec4 meanNormal;  // alpha: total weight / 6

// The G-buffer pass's jitter of this frame, in -1..1 on each axis.
vec2 hammersley64(int frameCounter) {
  uint g = (uint(frameCounter) * 0x6c978965u) & 63u;
  return vec2(float(g) / 64.0, float(bitfieldReverse(g)) * exp2(-32.0)) * 2.0 - 1.0 + 1.0 / 64.0;
}

float ggxDistribution(float NdotH, float alpha) {
  float a2 = alpha * alpha;
  float d = (NdotH * a2 - NdotH) * NdotH + 1.0;
  return a2 / (d * d);
}

vec3 unitOrZero(vec3 v) {
  float l = length(v);
  return l > 1e-6 ? v / l : vec3(0.0);
}

void main() {
  vec2 screen = ndc * vec2(pixelsize.y / pixelsize.x, 1.0);
  // The ray must be the one the G-buffer was marched with, so the jitter is of its size.
  if (jitter > 0.0) screen += hammersley64(frame) / float(textureSize(gbufferColour, 0).y);
  vec3 right = cross(cameraForward, cameraUp);
  float tanHalf = tan(radians(fieldOfView) * 0.5);
  vec3 d = normalize(mat3(right, cameraUp, -cameraForward) * normalize(vec3(screen, -1.0 / tanHalf)));

  bool upper = level >= 1.0;
  vec4 centreNormal = texture(normals, uv);
  vec3 nc = unitOrZero(centreNormal.xyz);
  vec3 rc = reflect(d, nc);
  float dc = max(texture(gbufferColour, uv).a, 1e-6);
  float rho = max(0.05, textureLod(gbufferMaterial, uv, level * 0.5).a);

  float centreWeight = upper ? 2.0 * centreNormal.a : 2.0;
  vec4 sum = centreWeight * texture(reflection, uv);
  vec3 normalSum = centreWeight * nc;
  float total = centreWeight;
  for (int i = 0; i < 4; ++i) {
    vec2 offset = 0.5 * (i < 2 ? vec2(i == 0 ? -1.0 : 1.0, 0.0) : vec2(0.0, i == 2 ? -1.0 : 1.0));
    vec2 t = uv + offset * pixelsize;
    vec4 tapNormal = texture(normals, t);
    vec3 ni = unitOrZero(tapNormal.xyz);
    float w = clamp01(ggxDistribution(dot(reflect(d, ni), rc), rho * rho));
    if (upper) w *= tapNormal.a;
    float di = texture(gbufferColour, t).a;
    w *= clamp01(1.0 - abs(di - dc) / dc / depthTolerance);
    sum += w * texture(reflection, t);
    normalSum += w * ni;
    total += w;
  }
  if (!(total > 0.0)) {
    filtered = vec4(0.0);
    meanNormal = vec4(0.0);
    return;
  }
  filtered = sum / (total + 0.001);
  meanNormal = vec4(unitOrZero(normalSum), total / 6.0);
  if (isBad(dot(filtered, filtered))) filtered = vec4(0.0);
  if (isBad(dot(meanNormal, meanNormal))) meanNormal = vec4(0.0);
}
