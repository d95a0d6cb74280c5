// bloom_composite.frag.glsl — program 23: the picture plus three blur levels by weight, held
// against last frame's result fading over the afterglow time.
// Samplers sit from location 1020 down, where no engine call lands.
layout(location = 0) uniform float time = 0.0;
layout(location = 800) uniform float frameTime = 0.05;
layout(location = 816) uniform float weight2 = 0.05;
layout(location = 817) uniform float weight3 = 0.1;
layout(location = 818) uniform float weight4 = 0.5;
layout(location = 819) uniform float afterglowTime = 0.8;  // near 0: no afterglow
layout(location = 820) uniform float mirrorSwitch = 0.0;
layout(location = 1000) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = 1020, binding = 31) uniform sampler2D previousOutput;
layout(location = 1019, binding = 1) uniform sampler2D image;
layout(location = 1018, binding = 2) uniform sampler2D level2;
layout(location = 1017, binding = 3) uniform sampler2D level3;
layout(location = 1016, binding = 4) uniform sampler2D level4;
layout(location = 1015, binding = 0) uniform sampler2D unusedInput;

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
