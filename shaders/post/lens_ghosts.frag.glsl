// lens_ghosts.frag.glsl — program 11: rainbow-fringed reflections of the bright parts of two
// pictures, mirrored through the screen centre as a lens's inner surfaces do.
// Samplers sit at the sampler locations, where no engine call lands (a linker-chosen location
// could be 0, where passes set the time as a float).
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D image;
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D unusedInput;
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D glow;

in vec2 uv;
layout(location = 0) out vec4 colour;

vec4 rainbow(float t) {
  return 0.5 + 0.5 * vec4(sin(t), sin(t + 3.1415 * 2.0 / 3.0), sin(t + 3.1415 * 4.0 / 3.0), 1.0);
}

void main() {
  vec2 toCentre = (0.5 - uv) / (pixelsize / pixelsize.x);
  vec2 stride = 0.2 * toCentre;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 5; ++i) {
    vec2 p = 1.0 - fract(uv + stride * float(i));
    vec2 q = 1.0 - fract(uv + stride * 0.99 * float(i));
    sum += max(vec4(0.0), texture(glow, p) - 0.15) * rainbow(20.0 * length(p - 0.5));
    sum += max(vec4(0.0), texture(image, q) - 0.15) * rainbow(10.0 * length(q - 0.5) + float(i));
  }
  vec4 c = vec4(sum.rgb, 1.0);
  float power = dot(c, c);
  colour = isnan(power) || isinf(power) ? vec4(0.0) : c;
}
