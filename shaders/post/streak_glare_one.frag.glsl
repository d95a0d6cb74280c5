// streak_glare_one.frag.glsl — program 39: a streak of light along one direction from one
// picture, strongest at the centre and summed unnormalized so bright points stay bright.
void main() {
  vec4 c = texture(image, uv);
  if (!streakOff()) {
    float r = streakRadius();
    vec3 sum = vec3(0.0);
    for (int i = -lastTap(); i <= lastTap(); ++i) {
      vec2 q;
      if (!tapAt(i, q)) continue;
      float w = (abs(float(i)) - r) / (r * r);
      sum += w * w * texture(image, q).rgb;
    }
    c = vec4(sum, 1.0);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
