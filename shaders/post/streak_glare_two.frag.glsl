// streak_glare_two.frag.glsl — program 32: a streak of light along one direction, mixing a
// wide, soft streak of the picture with a narrow, strong one of its bloom.
// The bloom's sampler sits at the second sampler location, where no engine call lands.
layout(location = SECOND_SAMPLER_LOCATION, binding = 2) uniform sampler2D bloom;

// The weights of tap i of the wide and of the narrow streak, 0 for a tap off the screen.
vec2 tapWeights(int i, float r) {
  vec2 q;
  if (i > lastTap() || !tapAt(i, q)) return vec2(0.0);
  float t = 1.0 - abs(float(i)) / r;
  float w = t * t * t;
  float ww = w * w;
  return vec2(w, 10.0 * ww * ww);
}

// The level whose texels are this pass's pixels: the one a full-screen read would select. Made
// of uniforms only, so that each group of pixels reads one level: a level per pixel, as a query
// in the shader gives, makes Mesa's software renderer fetch every pixel's texels apart.
float pictureLevel(sampler2D picture) {
  vec2 texels = pixelsize * vec2(textureSize(picture, 0));
  return max(log2(max(texels.x, texels.y)), 0.0);
}

void main() {
  vec4 c = texture(image, uv);
  if (!streakOff()) {
    float r = streakRadius();
    // Both pictures are read at the level the taps' own spacing selects; along an axis its
    // texels are the taps, so two neighbouring taps are one linear read between them with the
    // sum of their weights: half the reads.
    float imageLevel = pictureLevel(image), bloomLevel = pictureLevel(bloom);
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = -lastTap(); i <= lastTap(); i += 2) {
      float a = tapWeights(i, r).x, b = tapWeights(i + 1, r).x;
      float at = float(i) + b / max(a + b, 1e-30);
      if (a + b > 0.0) sum += (a + b) * textureLod(image, uv + direction * at * pixelsize, imageLevel).rgb * 0.05;
      total += a + b;
    }
    // The narrow streak's taps past half the radius weigh under 1/4000 of its centre's:
    // left out, they save a quarter of the reads.
    int narrowLast = min(lastTap(), int(ceil(0.5 * r)));
    for (int i = -narrowLast; i <= narrowLast; i += 2) {
      float a = tapWeights(i, r).y, b = tapWeights(i + 1, r).y;
      float at = float(i) + b / max(a + b, 1e-30);
      if (a + b > 0.0) sum += (a + b) * textureLod(bloom, uv + direction * at * pixelsize, bloomLevel).rgb * 0.05;
      total += a + b;
    }
    c = vec4(sum / total, 1.0);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
