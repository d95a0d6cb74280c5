// lib_noise.glsl — fractal noise and the per-cell random vector.

// Three octaves of noise3 from a low base frequency: callers scale positions up (p * 5 to
// p * 800). Each octave turns and permutes the axes so the lattices do not line up.
float fbm3(vec3 p) {
  float r = 0.0;
  float scale = 0.06125;
  float weight = 0.5;
  for (int octave = 0; octave < 3; ++octave) {
    r += noise3(p * scale) * weight;
    scale *= 2.0;
    weight *= 0.5;
    ROTATE(p.xy, 1.0);
    p = octave == 0 ? p.xzy : p.zxy;
  }
  return r * 1.142857;
}

// A random vector per unit cell. The hash spans 0..2^31 and the first component divides it by
// 2^30, so that one lies in -0.5..1.5 while the other two wrap into -0.5..0.5.
vec3 cellRandom3(vec3 p) {
  ivec3 cell = ivec3(floor(p));
  float h = float(hashInt(cell.x + 57 * cell.y + 113 * cell.z));
  return vec3(h / 1073741824.0 - 0.5, mod(h / 1073741.0, 1.0) - 0.5, mod(h / 23456.0, 1.0) - 0.5);
}
