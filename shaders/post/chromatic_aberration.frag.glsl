// chromatic_aberration.frag.glsl — program 22: twelve radially scaled copies of the picture,
// each tinted by where it falls in the spectrum, so colours fringe toward the screen's edge.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = ABERRATION_STRENGTH_LOCATION) uniform float strength = 0.0;  // 0 leaves the picture as it is
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;

in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
  vec4 centre = textureLod(source, uv, 0.0);
  vec4 c = centre;
  if (strength != 0.0) {
    vec2 size = vec2(textureSize(source, 0));
    vec2 aspect = vec2(size.x / size.y, 1.0);
    vec2 p = (uv - 0.5) * aspect;
    float r = length(p);
    vec3 sum = vec3(0.0);
    for (int i = 1; i <= 12; ++i) {
      float k = -float(i - 1) / 12.0 * strength;
      vec2 q = p * (1.0 + k * r * 0.01);
      // The copy's place in the spectrum, against the red, green and blue centres.
      float x = 0.4 * float(i) / 13.0 + 0.35;
      vec3 t = clamp01(abs(x - vec3(0.65, 0.55, 0.45)) / 0.1);
      vec3 w = 4.0 * (1.0 - t * t * (3.0 - 2.0 * t));
      sum += textureLod(source, q / aspect + 0.5, 0.0).rgb * w;
    }
    c = vec4(sum / 12.0, centre.a);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
