// hammersley64.glsl — the 64-frame sub-pixel jitter sequence, in -1..1 on both axes; the
// jittered renderers and the anti-aliasing resolve must walk the same one.
vec2 hammersley64(int frame) {
  uint g = (uint(frame) * 0x6c978965u) & 63u;
  return vec2(float(g) / 64.0, float(bitfieldReverse(g)) * exp2(-32.0)) * 2.0 - 1.0 + 1.0 / 64.0;
}
