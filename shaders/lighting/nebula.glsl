// nebula.glsl — the procedural nebula of the space skies: three noise channels mixed with
// three colours.
// A pass-mode copy may have it fixed to the class of the value the program holds.
#ifdef SKY_CHOICE
const float skyChoice = SKY_CHOICE;
#else
layout(location = SKY_CHOICE_LOCATION) uniform float skyChoice = 0.0;  // below 0.5 cloudySky, else nebula
#endif
layout(location = 571) uniform float nebulaOffset = 0.0;
layout(location = 572) uniform float nebulaScale = 1.0;
layout(location = 573) uniform float nebulaSpread = 0.5;  // frequency spread of the channels
layout(location = 574) uniform vec3 nebulaRed = vec3(1.0, 0.0, 0.0);
layout(location = 575) uniform vec3 nebulaGreen = vec3(0.0, 1.0, 0.0);
layout(location = 576) uniform vec3 nebulaBlue = vec3(0.0, 0.0, 1.0);

// The seven noises run in one loop so that fbm3 is compiled once; the first three warp d.
vec3 nebula(vec3 direction) {
  vec3 q = direction * nebulaScale + nebulaOffset;
  vec3 d = 1.5 * q;
  float f[7];
  for (int i = 0; i < 7 + int(min(abs(nebulaScale), 0.0)); ++i) {
    vec3 x = i == 0 ? 200.0 * d
           : i == 1 ? 40.0 * d
           : i == 2 ? 10.0 * q
           : i == 3 ? 5.0 * d
           : i == 4 ? d * (12.0 + nebulaSpread)
           : i == 5 ? 12.0 * d
           : d * (12.0 - nebulaSpread);
    f[i] = fbm3(x);
    d += (i == 0 ? 0.03 : i == 1 ? 0.2 : i == 2 ? 1.0 : 0.0) * f[i];
  }
  float density = 0.5 + 0.5 * f[3];
  vec3 channels = vec3(pow(clamp01(0.5 + 0.5 * f[4]), 2.5) * 1.9, pow(clamp01(0.5 + 0.5 * f[5]), 2.0) * 1.55,
                       1.2 * pow(clamp01(0.5 + 0.5 * f[6]), 0.8));
  channels = density * pow(max(vec3(0.0), channels), vec3(3.2));
  return channels.r * nebulaRed + channels.g * nebulaGreen + channels.b * nebulaBlue;
}
