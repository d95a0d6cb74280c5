// temporal_aa.frag.glsl — program 33: resolves the jittered picture against its history. The
// history is reprojected through both cameras, clipped to the new picture's neighbourhood and
// blended in a space where bright pixels cannot dominate, with more of the new picture where
// things move.
// Samplers sit at the sampler locations, where no engine call lands.
layout(location = TIME_LOCATION) uniform int frame = 0;
layout(location = CAMERA_POSITION_LOCATION) uniform vec3 cameraPosition = vec3(1.0, 1.0, 1.0);
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = CAMERA_UP_LOCATION) uniform vec3 cameraUp = vec3(0.0, 1.0, 0.0);
layout(location = PROJECTION_LOCATION) uniform mat4 projection = mat4(1.0);  // set by the pass, not read
layout(location = RASTER_FIELD_OF_VIEW_LOCATION) uniform float fieldOfView = 60.0;
layout(location = PREVIOUS_POSITION_LOCATION) uniform vec3 previousPosition = vec3(1.0, 1.0, 1.0);
layout(location = PREVIOUS_FORWARD_LOCATION) uniform vec3 previousForward = vec3(0.0, 0.0, -1.0);
layout(location = PREVIOUS_UP_LOCATION) uniform vec3 previousUp = vec3(0.0, 1.0, 0.0);
layout(location = ANTI_ALIASING_SWITCH_LOCATION) uniform float enabled = 1.0;  // 0.5 or below leaves the picture as it is
layout(location = JITTER_SCALE_LOCATION) uniform float jitterScale = 1.0;
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D current;  // colour, distance in alpha
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D history;  // colour, motion memory

in vec2 uv;
layout(location = 0) out vec4 resolved;    // colour, distance
layout(location = 1) out vec4 newHistory;  // colour, motion memory

vec3 compress(vec3 c) { return c / (1.0 + luminance(c)); }
vec3 expand(vec3 c) { return c / max(1.0 - luminance(c), 1e-6); }

// Moves h toward the centre c until it lies inside the box, as far as it must and no further.
vec3 clipToBox(vec3 h, vec3 c, vec3 lo, vec3 hi) {
  c = clamp(c, lo, hi);
  vec3 d = h - c;
  vec3 room = mix(hi - c, lo - c, lessThan(d, vec3(0.0)));
  float t = 1.0;
  for (int k = 0; k < 3; ++k) {
    if (abs(d[k]) > 1e-12) t = min(t, max(room[k] / d[k], 0.0));
  }
  return c + d * t;
}

// The filter's Gaussian exp(-2.217 x) times 0.971, from the bits of a float.
float filterWeight(vec2 s) { return intBitsToFloat(int(1064866805.0 - 2.217 * 12102203.0 * dot(s, s))); }

vec4 guarded(vec4 c) { return isBad(dot(c, c)) ? vec4(0.0) : c; }

void main() {
  vec2 size = vec2(textureSize(current, 0));
  ivec2 pixel = ivec2(uv * size);
  ivec2 last = ivec2(size) - 1;
  vec4 centre = texelFetch(current, clamp(pixel, ivec2(0), last), 0);
  if (enabled <= 0.5) {
    resolved = guarded(centre);
    newHistory = guarded(vec4(centre.rgb, 0.0));
    return;
  }
  vec2 jitter = hammersley64(frame) * jitterScale;

  vec3 centreT = compress(centre.rgb);
  vec3 filtered = vec3(0.0);
  float total = 0.0;
  vec3 boxLo = vec3(1e30), boxHi = vec3(-1e30), crossLo = vec3(1e30), crossHi = vec3(-1e30);
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      // The centre is read once: the loop unrolls, and the choice folds.
      vec3 s = x == 0 && y == 0 ? centreT : compress(texelFetch(current, clamp(pixel + ivec2(x, y), ivec2(0), last), 0).rgb);
      float w = filterWeight((vec2(x, y) + jitter) * 0.875);
      filtered += w * s;
      total += w;
      boxLo = min(boxLo, s);
      boxHi = max(boxHi, s);
      if (x == 0 || y == 0) {
        crossLo = min(crossLo, s);
        crossHi = max(crossHi, s);
      }
    }
  }
  filtered /= total;
  vec3 lo = 0.5 * (crossLo + boxLo), hi = 0.5 * (crossHi + boxHi);
  float contrast = luminance(hi) - luminance(lo);

  vec3 nearest = nearestDistance(current, pixel, centre.a);
  vec2 at = uv + nearest.xy / size;
  ViewCamera now = ViewCamera(cameraPosition, cameraForward, cameraUp, fieldOfView);
  ViewCamera before = ViewCamera(previousPosition, previousForward, previousUp, fieldOfView);
  vec2 seen;
  bool inFront = previousUv(now, before, at, nearest.z, size.x / size.y, seen);
  vec2 motion = inFront ? at - seen : vec2(0.0);
  vec2 historyUv = uv - motion;
  bool onScreen = inFront && all(greaterThanEqual(historyUv, vec2(0.0))) && all(lessThanEqual(historyUv, vec2(1.0)));
  historyUv = clamp(historyUv, 0.0, 1.0);
  vec2 screenMotion = motion * vec2(size.x / size.y, 1.0);
  float mu = clamp01((abs(screenMotion.x) + abs(screenMotion.y)) * 10.0);

  vec4 old = texture(history, historyUv);
  vec3 h = onScreen ? compress(max(old.rgb, 0.0)) : filtered;
  float oldMemory = onScreen ? old.a : 0.0;
  h = clipToBox(h, filtered, min(centreT, lo), max(centreT, hi));

  filtered = mix(filtered, centreT, clamp01(0.5 * mu + 1.0 / (1.0 + 128.0 * contrast)));
  float a = 0.125 * mu + 0.125;
  float l = luminance(h);
  // A history that remembers other motion than the pixel's now was another surface.
  float mismatch = clamp01(abs(oldMemory - 2.0 * mu));
  float factor = clamp(clamp01(l * a * (1.0 + 8.0 * mu * a) / max(l + contrast, 1e-6)), 0.125 * mismatch, 0.5);
  vec3 blended = mix(h, filtered, factor);
  float memory = max(0.5 * oldMemory, 2.0 * mu);

  vec3 c = expand(mix(centreT, blended, jitterScale));
  resolved = guarded(vec4(c, centre.a));
  newHistory = guarded(vec4(c, memory));
}
