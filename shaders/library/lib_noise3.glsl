// lib_noise3.glsl — value noise over the integer lattice, about -1..1, without a table.

// GLSL has a built-in noise3 that returns a vec3; the library's name maps to its own function.
#define noise3 valueNoise3

// The lattice value of a corner with key k is sin(cos(k) * k); the corners are blended with
// cosine weights, which are exactly 0 or 1 at lattice points. PI is written out because this
// piece is also carried on its own, without the library's constants.
float noise3(vec3 p) {
  vec3 i = floor(p);
  vec4 a = dot(i, vec3(1.0, 57.0, 21.0)) + vec4(0.0, 57.0, 21.0, 78.0);
  vec3 f = cos((p - i) * 3.141592653589) * -0.5 + 0.5;
  a = mix(sin(cos(a) * a), sin(cos(1.0 + a) * (1.0 + a)), f.x);
  a.xy = mix(a.xz, a.yw, f.y);
  return mix(a.x, a.y, f.z);
}
