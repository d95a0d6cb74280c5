// chromatic_aberration.frag.glsl — program 22: twelve radially scaled copies of the picture,
// each tinted by where it falls in the spectrum, so colours fringe toward the screen's edge.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = ABERRATION_STRENGTH_LOCATION) uniform float strength = 0.0;  // 0 leaves the picture as it is
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;

in vec2 uv;
layout(location = 0) out vec4 colour;

// Copy i's weights in red, green and blue: its place in the spectrum against their centres.
vec3 copyWeights(int i) {
  float x = 0.4 * float(i) / 13.0 + 0.35;
  vec3 t = clamp01(abs(x - vec3(0.65, 0.55, 0.45)) / 0.1);
  return 4.0 * (1.0 - t * t * (3.0 - 2.0 * t));
}

void main() {
  vec4 centre = textureLod(source, uv, 0.0);
  vec4 c = centre;
  if (strength != 0.0) {
    vec2 size = vec2(textureSize(source, 0));
    vec2 aspect = vec2(size.x / size.y, 1.0);
    vec2 p = (uv - 0.5) * aspect;
    float r = length(p);
    // When the copies land within a sixteenth of a pixel of each other (a weak strength, most
    // of the show) their sum is each channel read once, at the copies' mean place weighted by
    // that channel's weights: three reads for twelve. The weights fold into constants.
    vec3 weights = vec3(0.0), k = vec3(0.0);
    for (int i = 1; i <= 12; ++i) {
      vec3 w = copyWeights(i);
      weights += w;
      k += w * (-float(i - 1) / 12.0);
    }
    k = k / weights * strength;
    vec3 sum = vec3(0.0);
    for (int channel = 0; channel < 3; ++channel) {
      vec2 q = p * (1.0 + k[channel] * r * 0.01);
      sum[channel] = textureLod(source, q / aspect + 0.5, 0.0)[channel] * weights[channel];
    }
    // Farther apart, every copy is read; the loop bound, not a branch, skips them otherwise.
    float spread = abs(strength) * 11.0 / 12.0 * r * r * 0.01 * size.y;
    int copies = spread > 1.0 / 16.0 ? 12 : 0;
    if (copies > 0) sum = vec3(0.0);
    for (int i = 1; i <= copies; ++i) {
      float k = -float(i - 1) / 12.0 * strength;
      vec2 q = p * (1.0 + k * r * 0.01);
      sum += textureLod(source, q / aspect + 0.5, 0.0).rgb * copyWeights(i);
    }
    c = vec4(sum / 12.0, centre.a);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
