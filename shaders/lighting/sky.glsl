// sky.glsl — the analytic sky: sun direction, the nine-coefficient sky dome, the mountain
// silhouette, the sun disc, and the two skies built from them.
layout(location = 650) uniform vec3 skyA = vec3(0.82, 0.82, 0.7);
layout(location = 651) uniform vec3 skyB = vec3(0.78, 0.75, 0.52);
layout(location = 652) uniform vec3 skyC = vec3(0.6, 0.55, 0.1);
layout(location = 653) uniform vec3 skyD = vec3(0.7, 0.45, 0.47);
layout(location = 654) uniform vec3 skyE = vec3(0.2, 0.3, 0.95);
layout(location = 655) uniform vec3 skyF = vec3(0.522, 0.520, 0.498);
layout(location = 656) uniform vec3 skyG = vec3(0.250, 0.142, 0.033);
layout(location = 657) uniform vec3 skyH = vec3(0.4, 0.07, 0.08);
layout(location = 658) uniform vec3 skyI = vec3(0.684, 0.682, 0.673);
layout(location = 659) uniform vec3 skyTint = vec3(1.0);
layout(location = 660) uniform float sunYaw = 0.0;
layout(location = 661) uniform float sunPitch = -0.5;
layout(location = 662) uniform float sunRoll = 0.8;
layout(location = 663) uniform vec3 sunColour = vec3(1.0);
layout(location = 664) uniform float sunIntensity = 800.0;
layout(location = 665) uniform float cloudStrength = 1.0;
layout(location = 667) uniform vec2 mountains = vec2(50.0, 0.05);  // silhouette frequency, height

vec3 sunDirection() {
  vec3 d = vec3(-1.0, 0.0, 0.0);
  ROTATE(d.xy, sunRoll);
  ROTATE(d.zy, sunPitch);
  ROTATE(d.xz, sunYaw);
  return d;
}

// Radiance at zenith angle theta and angle gamma from the sun.
vec3 skyRadiance(float theta, float gamma) {
  vec3 k1 = skyA - 2.0;
  vec3 k2 = skyB - 1.0;
  vec3 k3 = 2.0 * skyC - 1.0;
  vec3 k4 = 2.0 * skyD;
  vec3 k5 = 3.0 * skyE - 3.0;
  vec3 k6 = skyF;
  vec3 k7 = skyG;
  vec3 k8 = 3.0 * (1.0 - skyH);
  vec3 k9 = skyI;
  float cosTheta = cos(theta);
  float cosGamma = cos(gamma);
  vec3 mie = k7 * (1.0 + cosGamma * cosGamma) / pow(max(1.0 + k8 * k8 - 2.0 * k8 * cosGamma, vec3(1e-6)), vec3(1.5));
  vec3 radiance = (1.0 + k1 * exp(k2 / (cosTheta + 0.01))) *
                  (k3 + k4 * exp(k5 * gamma) + k6 * cosGamma * cosGamma + mie + k9 * sqrt(max(cosTheta, 0.0)));
  return max(radiance, vec3(0.0));
}

vec3 skyDome(vec3 direction, vec3 sun) {
  float theta = acos(clamp(direction.y, -1.0, 1.0));
  float elevation = PI * 0.5 - theta;
  // Below 0.1 the elevation bends towards 0 so that the horizon never goes below it.
  if (elevation < 0.1) elevation = -0.01 / (elevation - 0.2);
  float gamma = acos(clamp(dot(direction, sun), -1.0, 1.0));
  return pow(skyRadiance(PI * 0.5 - elevation, gamma) * skyTint, vec3(2.2));
}

// 0.3 under the mountain silhouette, 1 above: two values only, so the silhouette is sharp.
float horizonMask(vec3 direction) {
  float ridge = pow(abs(mountains.y * fbm3(mountains.x * vec3(direction.x, direction.z, 0.0))), 1.8);
  return direction.y - ridge < -0.002 ? 0.3 : 1.0;
}

// The sun's disc around the unit direction sun, with an edge that falls off within a fraction
// of a degree.
vec3 sunDiscAt(vec3 direction, vec3 sun) {
  const float radius = 2.5 / 180.0 * 3.1415 * 0.5;
  float angle = acos(clamp(dot(normalize(direction), sun), -1.0, 1.0));
  vec3 light = sunColour * sunIntensity;
  if (angle <= radius) return light;
  return light * pow(max(cos(angle - radius), 0.0), 99999.0);
}

vec3 sunDisc(vec3 direction) { return sunDiscAt(direction, sunDirection()); }

vec3 plainSky(vec3 direction) { return horizonMask(direction) * skyDome(direction, sunDirection()); }

vec3 cloudySky(vec3 direction) {
  vec3 sun = sunDirection();
  bool clouds = abs(cloudStrength) > 0.001;
  // Clouds are the dome seen through a warped direction; the warp tightens to the horizon.
  // Written out: as a loop (to compile the dome once) it cost Mesa's software renderer a third
  // more per pixel than its second copy of the dome costs to compile.
  float spread = 1.01 - cos(direction.y);
  vec3 sky = skyDome(direction, sun);
  if (clouds) {
    vec3 w = normalize(direction + 0.2 * cloudStrength * fbm3(3.0 * direction / spread));
    w = normalize(w + 1.5 * cloudStrength * fbm3(w / spread));
    float y = max(direction.y, 0.0);
    sky = 0.1 * sky + 0.9 * mix(sky, skyDome(w, sun), max(0.0, pow(1.0 - y, 0.1) * pow(y, 0.4)));
  }
  return sky * horizonMask(direction) + sunDiscAt(direction, sun);
}
