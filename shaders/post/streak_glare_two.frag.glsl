// streak_glare_two.frag.glsl — program 32: a streak of light along one direction, mixing a
// wide, soft streak of the picture with a narrow, strong one of its bloom.
// Samplers sit at the sampler locations, where no engine call lands.
layout(location = GLARE_RADIUS_LOCATION) uniform float radius = 100.0;  // pixels
layout(location = GLARE_DIRECTION_LOCATION) uniform vec2 direction = vec2(1.0, 0.0);
layout(location = GLARE_SWITCH_LOCATION) uniform float enabled = 1.0;  // near 0 leaves the picture as it is
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 1) uniform sampler2D image;
layout(location = SECOND_SAMPLER_LOCATION, binding = 2) uniform sampler2D bloom;

in vec2 uv;
layout(location = 0) out vec4 colour;

// Bounds the loop whatever the uniforms say.
const int maxRadius = 1024;

void main() {
  vec4 c = texture(image, uv);
  if (abs(enabled) >= 0.0001) {
    float r = max(radius, 0.0001);
    int n = min(int(r), maxRadius);
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = -n; i <= n; ++i) {
      vec2 q = uv + direction * float(i) * pixelsize;
      if (any(lessThan(q, vec2(0.0))) || any(greaterThan(q, vec2(1.0)))) continue;
      float w = pow(1.0 - abs(float(i)) / r, 3.0);
      float narrow = 10.0 * w * w * w * w;
      sum += w * texture(image, q).rgb * 0.05 + narrow * texture(bloom, q).rgb * 0.05;
      total += w + narrow;
    }
    c = vec4(sum / total, 1.0);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
