// area_light.glsl — sphere, tube and point lights by the representative-point method, and the
// sun as a tiny sphere at infinity.

// p the shaded point, n its normal, v towards the camera, D and S the diffuse and specular
// colours, r roughness, F0 the reflectance at normal incidence; the light sits at L, a tube
// runs along the unit axis A over tubeLength, a sphere has radius sphereRadius. Both zero make
// a point light falling off as 1/distance^2.
vec3 areaLight(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float r, float F0, vec3 L, vec3 A, float sphereRadius,
               float tubeLength, vec3 colour, float intensity) {
  vec3 e = L - p;
  float lightDistance = max(length(e), 1e-6);
  vec3 R = normalize(reflect(-v, n));
  float NdotL = clamp01(dot(n, e / lightDistance));
  r = clamp(r, 0.07, 1.0);
  float alpha = r * r;
  float attenuation = 1.0;
  float normalization = 1.0;

  if (tubeLength > 0.0) {
    vec3 u = A * tubeLength;
    vec3 e0 = e - u * 0.5;
    vec3 e1 = e + u * 0.5;
    float Ru = dot(R, u);
    // The point of the tube nearest the mirror ray stands for the whole tube in the specular.
    float t = clamp01(dot(e0, Ru * R - u) / max(tubeLength * tubeLength - Ru * Ru, 1e-6));
    e = e0 + t * u;
    normalization *= clamp01(alpha / clamp01(0.5 * clamp01(tubeLength / lightDistance) + alpha));
    // Only the part of the tube above the surface's horizon lights it.
    float nu = dot(n, u);
    float w = abs(nu) > 1e-6 ? clamp01(dot(n, -e0) / nu) : 0.0;
    float t0 = dot(n, e0) > 0.0 ? 0.0 : w;
    float t1 = dot(n, e1) > 0.0 ? 1.0 : w;
    NdotL = clamp01(lineIrradiance(n, e0, u, t1) - lineIrradiance(n, e0, u, t0));
    attenuation = 1.0 / (0.5 * (length(e0) * length(e1) + dot(e0, e1)) + 1.0);
  }
  if (sphereRadius > 0.0) {
    vec3 k = dot(e, R) * R - e;
    e += k * clamp01(sphereRadius / max(length(k), 1e-9));
    float widened = clamp01(alpha / clamp01(0.5 * clamp01(sphereRadius / lightDistance) + alpha));
    normalization *= widened * widened;
    if (tubeLength <= 0.0) {
      float f = lightDistance / sphereRadius + 1.0;
      attenuation = 1.0 / (f * f);
    }
  } else if (tubeLength <= 0.0) {
    attenuation = 1.0 / (lightDistance * lightDistance);
  }

  vec3 l = normalize(e);
  vec3 h = normalize(v + l);
  float NdotV = clamp01(dot(n, v));
  float NdotH = clamp01(dot(n, h));
  float LdotH = clamp01(dot(l, h));
  vec3 specular = fresnelSchlick(F0, clamp01(50.0 * F0), clamp01(dot(v, h))) * smithVisibility(NdotL, NdotV, alpha) *
                  ggxDistribution(NdotH, alpha) * S;
  // Close to a large light the renormalized diffuse would darken what the light fills. A point
  // light is always far; the floor keeps 1/0 away, which is NaN on some drivers.
  float far = clamp01((length(e) / max(tubeLength + sphereRadius, 1e-6) - 4.0) / 2.0);
  vec3 diffuse = D * mix(1.0, diffuseRenormalized(NdotV, NdotL, LdotH, r), far);
  return (diffuse + specular * normalization) * intensity * attenuation * NdotL * colour / PI;
}

// The sun of the space scene: a sphere of angular radius 0.003 in the unit direction sun, not
// attenuated.
vec3 sunLight(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float r, float F0, vec3 sun, vec3 colour, float intensity) {
  vec3 e = normalize(sun);
  vec3 R = normalize(reflect(-v, n));
  float NdotL = clamp01(dot(n, e));
  r = clamp(r, 0.07, 1.0);
  float alpha = r * r;
  const float radius = 0.003;
  vec3 k = dot(e, R) * R - e;
  e += k * clamp01(radius / max(length(k), 1e-9));
  float widened = clamp01(alpha / clamp01(0.5 * radius + alpha));
  vec3 l = normalize(e);
  vec3 h = normalize(v + l);
  float NdotV = clamp01(dot(n, v));
  vec3 specular = fresnelSchlick(F0, clamp01(50.0 * F0), clamp01(dot(v, h))) * smithVisibility(NdotL, NdotV, alpha) *
                  ggxDistribution(clamp01(dot(n, h)), alpha) * S;
  // At infinity the sun is always far in its own radii: the diffuse is renormalized fully.
  vec3 diffuse = D * diffuseRenormalized(NdotV, NdotL, clamp01(dot(l, h)), r);
  return (diffuse + specular * widened * widened) * intensity * NdotL * colour / PI;
}
