// bloom_composite.frag.glsl — program 23: the picture plus three blur levels by weight, held
// against last frame's result fading over the afterglow time.
// Samplers sit at the sampler locations, where no engine call lands.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = FRAME_TIME_LOCATION) uniform float frameTime = 0.05;
layout(location = BLOOM_WEIGHT2_LOCATION) uniform float weight2 = 0.05;
layout(location = BLOOM_WEIGHT3_LOCATION) uniform float weight3 = 0.1;
layout(location = BLOOM_WEIGHT4_LOCATION) uniform float weight4 = 0.5;
layout(location = AFTERGLOW_TIME_LOCATION) uniform float afterglowTime = 0.8;  // near 0: no afterglow
layout(location = BLOOM_MIRROR_LOCATION) uniform float mirrorSwitch = 0.0;
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 31) uniform sampler2D previousOutput;
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D image;
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D level2;
layout(location = FOURTH_SAMPLER_LOCATION, binding = 3) uniform sampler2D level3;
layout(location = FIFTH_SAMPLER_LOCATION, binding = 4) uniform sampler2D level4;
layout(location = SIXTH_SAMPLER_LOCATION, binding = 0) uniform sampler2D unusedInput;

in vec2 uv;
layout(location = 0) out vec4 colour;

vec4 previousAt(ivec2 pixel) {
  return texelFetch(previousOutput, clamp(pixel, ivec2(0), textureSize(previousOutput, 0) - 1), 0);
}

bool isBadColour(vec4 c) {
  float power = dot(c, c);
  return isnan(power) || isinf(power);
}

void main() {
  vec2 p = mirrorSwitch > 0.5 ? 0.5 + abs(uv - 0.5) : uv;
  vec4 b = texture(image, p) + texture(level2, p) * weight2 + texture(level3, p) * weight3 +
           texture(level4, p) * weight4;
  vec4 c = b;
  // Checked before the history is held against it: max() may drop a NaN in favour of the other.
  if (!isBadColour(b) && abs(afterglowTime) >= 0.001) {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 around = previousAt(pixel + ivec2(1, 0)) + previousAt(pixel - ivec2(1, 0)) +
                  previousAt(pixel + ivec2(0, 1)) + previousAt(pixel - ivec2(0, 1));
    vec4 history = max(previousAt(pixel), 0.25 * around);
    c = max(b, history * exp(-frameTime / afterglowTime));
  }
  colour = isBadColour(c) ? vec4(0.0) : c;
}
