// lib_constants.glsl — the library's constants and macros.
const float PI = 3.141592653589;
const float PHI = sqrt(5.0) * 0.5 + 0.5;
const float TAU = 2.0 * PI;
const float FAR = 99999999.0;  // the distance of "no hit"

#define clamp01(x) clamp((x), 0.0, 1.0)

// A macro so that fragment guards read the same for scalars and vectors; the overloads below do
// the work per component.
#define isBad(x) isBadValue(x)
bool isBadValue(float x) { return isinf(x) || isnan(x); }
bool isBadValue(vec2 x) { return any(isinf(x)) || any(isnan(x)); }
bool isBadValue(vec3 x) { return any(isinf(x)) || any(isnan(x)); }
bool isBadValue(vec4 x) { return any(isinf(x)) || any(isnan(x)); }

// The level-0 texel under the point `at` (0..1) of a picture at the pass's own size: what a
// filtered read at a pixel's centre gives there, at a quarter of its fetches.
vec4 texelUnder(sampler2D picture, vec2 at) {
  ivec2 size = textureSize(picture, 0);
  return texelFetch(picture, clamp(ivec2(at * vec2(size)), ivec2(0), size - 1), 0);
}

// Rotate a vec2 lvalue (a variable or a swizzle such as p.xz) in place, clockwise by angle.
#define ROTATE(v, angle) v = cos(angle) * (v) + sin(angle) * vec2((v).y, -(v).x)
#define ROTATE45(v) v = 0.7071 * (v) + 0.7071 * vec2((v).y, -(v).x)
