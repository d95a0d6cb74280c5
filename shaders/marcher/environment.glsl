// environment.glsl — image-based light from the prefiltered environment levels on units 10-20.

// The split-sum scale A and bias B of the specular reflectance, fitted analytically.
vec2 envBrdfApprox(float r, float NdotV) {
  vec4 c = r * vec4(-1.0, -0.0275, -0.572, 0.022) + vec4(1.0, 0.0425, 1.04, -0.04);
  float a = min(c.x * c.x, exp2(-9.28 * NdotV)) * c.x + c.y;
  return vec2(-1.04, 1.04) * a + c.zw;
}

// The environment blurred for roughness r, between the two nearest levels. Every level is read
// once with its share (at most two are not zero): the units are named one by one because the
// level is not uniform across a draw, and a renderer that runs both sides of a branch (Mesa's
// software one) then reads eleven cube maps per call instead of twice eleven.
vec3 sampleEnvironment(vec3 direction, float r) {
  float x = clamp(clamp(r, 0.02, 1.0) * (environmentLevels - 1.0), 0.0, 10.0);
  vec3 sum = textureLod(environment0, direction, 0.0).rgb * max(0.0, 1.0 - x);
  sum += textureLod(environment1, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 1.0));
  sum += textureLod(environment2, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 2.0));
  sum += textureLod(environment3, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 3.0));
  sum += textureLod(environment4, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 4.0));
  sum += textureLod(environment5, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 5.0));
  sum += textureLod(environment6, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 6.0));
  sum += textureLod(environment7, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 7.0));
  sum += textureLod(environment8, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 8.0));
  sum += textureLod(environment9, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 9.0));
  return sum + textureLod(environment10, direction, 0.0).rgb * max(0.0, x - 9.0);
}

// sampleEnvironment for a roughness whose place on the ladder lies within the first two levels
// (the clearcoat's 0.08 is 0.8 of the eleven; up to thirteen levels it stays below 1): the
// others have no share there, and leaving them unread saves nine cube-map reads a call.
vec3 sampleSmoothEnvironment(vec3 direction, float r) {
  float x = min(clamp(clamp(r, 0.02, 1.0) * (environmentLevels - 1.0), 0.0, 10.0), 1.0);
  vec3 sum = textureLod(environment0, direction, 0.0).rgb * max(0.0, 1.0 - x);
  return sum + textureLod(environment1, direction, 0.0).rgb * max(0.0, 1.0 - abs(x - 1.0));
}

vec3 irradiance(vec3 n) { return textureLod(environment9, n, 0.0).rgb; }

// Specular and diffuse light from the environment; Dcol is the diffuse colour, c the clearcoat,
// weight the share of the specular not carried by the reflection pass.
vec3 environmentLight(vec3 n, vec3 g, vec3 v, float r, float F0, vec3 S, vec3 Dcol, float c, float weight) {
  r = clamp01(r);
  float NdotV = clamp01(dot(n, v));
  float F90 = clamp01(50.0 * F0);
  vec2 AB = envBrdfApprox(r, NdotV);
  vec3 colour = vec3(0.0);
  if (maxComp(S) > 0.001) {
    float k = clamp01(1.0 - r);
    // Rough lobes lean from the mirror direction towards the normal.
    vec3 direction = mix(n, reflect(-v, n), k * (sqrt(k) + r));
    colour += weight * sampleEnvironment(direction, r) * (F0 * S * AB.x + F90 * AB.y);
  }
  colour += irradiance(n) * Dcol * clamp01(1.0 - (F0 * AB.x + F90 * AB.y));
  if (c > 0.0) {
    float coatF0 = 0.1;
    if (c > 1.0) {
      coatF0 += (c - 1.0) / 10.0;
      c = 1.0;
    }
    vec2 coatAB = envBrdfApprox(0.08, clamp01(dot(g, v)));
    vec3 coat = sampleSmoothEnvironment(reflect(-v, g), 0.08);
    colour = mix(colour, coat, c * (coatF0 * coatAB.x + coatAB.y));
  }
  return colour * iblTint;
}
