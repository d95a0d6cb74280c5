// streak_glare.glsl — what both streak glare programs share: their uniforms, the picture they
// streak and the taps along the streak's direction, one pixel apart, that lie on the screen.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = GLARE_RADIUS_LOCATION) uniform float radius = 100.0;  // pixels
layout(location = GLARE_DIRECTION_LOCATION) uniform vec2 direction = vec2(1.0, 0.0);
layout(location = GLARE_SWITCH_LOCATION) uniform float enabled = 1.0;  // near 0 leaves the picture as it is
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 1) uniform sampler2D image;

in vec2 uv;
layout(location = 0) out vec4 colour;

// Bounds the taps whatever the uniforms say.
const int maxRadius = 1024;

bool streakOff() { return abs(enabled) < 0.0001; }

// The streak's radius, never 0 since the weights divide by it, and the last tap either side.
float streakRadius() { return max(radius, 0.0001); }
int lastTap() { return min(int(streakRadius()), maxRadius); }

// Where tap i reads; false when that is off the screen and the tap is skipped.
bool tapAt(int i, out vec2 q) {
  q = uv + direction * float(i) * pixelsize;
  return all(greaterThanEqual(q, vec2(0.0))) && all(lessThanEqual(q, vec2(1.0)));
}
