// streak_glare_one.frag.glsl — program 39: a streak of light along one direction from one
// picture, strongest at the centre and summed unnormalized so bright points stay bright.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = GLARE_RADIUS_LOCATION) uniform float radius = 100.0;  // pixels
layout(location = GLARE_DIRECTION_LOCATION) uniform vec2 direction = vec2(1.0, 0.0);
layout(location = GLARE_SWITCH_LOCATION) uniform float enabled = 1.0;  // near 0 leaves the picture as it is
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 1) uniform sampler2D image;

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
    for (int i = -n; i <= n; ++i) {
      vec2 q = uv + direction * float(i) * pixelsize;
      if (any(lessThan(q, vec2(0.0))) || any(greaterThan(q, vec2(1.0)))) continue;
      float w = (abs(float(i)) - r) / (r * r);
      sum += w * w * texture(image, q).rgb;
    }
    c = vec4(sum, 1.0);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
