// streak_glare_two.frag.glsl — program 32: a streak of light along one direction, mixing a
// wide, soft streak of the picture with a narrow, strong one of its bloom.
// The bloom's sampler sits at the second sampler location, where no engine call lands.
layout(location = SECOND_SAMPLER_LOCATION, binding = 2) uniform sampler2D bloom;

void main() {
  vec4 c = texture(image, uv);
  if (!streakOff()) {
    float r = streakRadius();
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = -lastTap(); i <= lastTap(); ++i) {
      vec2 q;
      if (!tapAt(i, q)) continue;
      float w = pow(1.0 - abs(float(i)) / r, 3.0);
      float narrow = 10.0 * w * w * w * w;
      sum += w * texture(image, q).rgb * 0.05 + narrow * texture(bloom, q).rgb * 0.05;
      total += w + narrow;
    }
    c = vec4(sum / total, 1.0);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
