// eye_adaptation.frag.glsl — program 15: moves each pixel's adaptation state toward the
// photoreceptor response to its picture, by an exponential step over the frame time.
// Samplers sit at the sampler locations, where no engine call lands.
layout(location = EYE_INPUT_SCALE_LOCATION) uniform float inputScale = 0.1;
layout(location = EYE_SPEED_LOCATION) uniform float speed = 1.0;
layout(location = 600) uniform float unused600 = 0.0;
layout(location = FRAME_TIME_LOCATION) uniform float frameTime = 0.05;
// Not read: the feedback pass sets it on every run, and a call at an undeclared location fails.
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D image;
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D blurred;  // mipmapped
layout(location = THIRD_SAMPLER_LOCATION, binding = 31) uniform sampler2D previousState;

in vec2 uv;
layout(location = 0) out vec4 state;

void main() {
  vec3 blur = texture(blurred, uv, 0.5).rgb + texture(blurred, uv, 2.5).rgb;
  vec3 x = 4.0 * (texelUnder(image, uv).rgb + 1.5 * blur) * inputScale;
  vec3 c = coneResponse * x;
  float step = speed * max(frameTime, 1.0 / 60.0);
  vec3 e = exp(-(photoSigma * c + photoKappa) * step);
  // Clamped to the history's size, which follows the pass's.
  ivec2 pixel = min(ivec2(gl_FragCoord.xy), textureSize(previousState, 0) - 1);
  vec3 previous = texelFetch(previousState, pixel, 0).rgb;
  vec3 next = previous * e + (1.0 - e) * photoreceptor(c);
  state = isBad(dot(next, next)) ? vec4(0.0) : vec4(next, 0.0);
}
