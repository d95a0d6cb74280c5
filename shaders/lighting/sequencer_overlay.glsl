// sequencer_overlay.glsl — the music sequencer drawn as a panel over the lit picture: thirteen
// track columns of twelve value cells, a turning step bar and a level frame per track.
layout(location = 680) uniform int sequencerSteps[13];     // current step 0-15 of each track
layout(location = 700) uniform float sequencerValues[156];  // twelve values per track
layout(location = 950) uniform float sequencerLevels[13];   // level of each track

vec3 sequencerOverlay(vec3 colour, vec2 uv) {
  vec2 c = (uv - vec2(0.8, 0.2)) * 3.5;
  if (distBox2(c, vec2(0.5, 0.55)) - 0.1 > 0.0) return colour;
  c += vec2(0.5, 0.45);
  float track = repeat1Clamped(c.x, 1.0 / 12.0, 0.0, 12.0);
  float row = repeat1Clamped(c.y, 1.0 / 11.0, 0.0, 11.0);
  int t = int(track);
  vec3 k = vec3(0.5 + 0.5 * sin(track), 0.5 + 0.5 * cos(track), 0.5 + 0.5 * sin(track / 2.0));
  float level = sequencerLevels[t];
  vec3 overlay = vec3(0.0);
  float alpha = 0.8;

  // The step bar turns once per sixteen steps, in every cell of the column.
  vec2 b = c;
  ROTATE(b, float(sequencerSteps[t]) * TAU / 16.0);
  if (distBox2(b, vec2(0.06, 0.015)) < 0.0) overlay += k * (1.0 + 10.0 * level) * 10.0;
  // Each of the twelve rows shows one of the track's twelve values.
  float value = sequencerValues[t * 12 + int(row)];
  if (distBox2(c, vec2(0.03, 0.03)) < 0.0) {
    overlay += k * (0.5 + 100.0 * value);
    alpha = 1.0;
  }
  // The column frame lights with the track's level.
  float edge = abs(abs(c.x) - 0.5 / 12.0);
  overlay += k * level * (edge < 0.008 ? 100.0 : 0.005);
  return colour * (1.0 - alpha) + overlay * alpha;
}
