// brdf.glsl — the reflectance terms every light of the ray-marched scenes is built from.

// Reflectance F0 at normal incidence rising to F90 at grazing; u is the cosine of the angle.
float fresnelSchlick(float F0, float F90, float u) {
  float k = 1.0 - u;
  float k2 = k * k;
  return F0 + (F90 - F0) * (k2 * k2 * k);
}

// GGX normal distribution without the 1/pi, which the lights apply once to the whole sum.
float ggxDistribution(float NdotH, float alpha) {
  float a2 = alpha * alpha;
  float f = (NdotH * a2 - NdotH) * NdotH + 1.0;
  return a2 / (f * f);
}

// Smith height-correlated visibility in Schlick's form, k = alpha / 2.
float smithVisibility(float NdotL, float NdotV, float alpha) {
  float k = alpha * 0.5;
  return 0.25 / (((1.0 - k) * NdotL + k) * ((1.0 - k) * NdotV + k));
}

// Disney diffuse, renormalized so that rough surfaces do not gain energy.
float diffuseRenormalized(float NdotV, float NdotL, float LdotH, float r) {
  float F90 = mix(0.0, 0.5, r) + 2.0 * LdotH * LdotH * r;
  return fresnelSchlick(1.0, F90, NdotL) * fresnelSchlick(1.0, F90, NdotV) * mix(1.0, 1.0 / 1.51, r);
}

// The antiderivative over t of dot(n, normalize(p0 + t u)): the cosine-weighted irradiance of
// the line p0 + t u, taken between two values of t.
float lineIrradiance(vec3 n, vec3 p0, vec3 u, float t) {
  float lu = length(u);
  vec3 pt = p0 + t * u;
  float lp = length(pt);
  return lp * dot(n, u) / (lu * lu) +
         log(max(lu * lp + t * lu * lu + dot(p0, u), 1e-20)) * dot(cross(cross(u, p0), u), n) / (lu * lu * lu);
}
