// shade_surface.glsl — the lit colour of a G-buffer surface: environment, the scene's lights,
// the clearcoat, the reflection pass's mirror image and the emission.

// Where the pixel being shaded lies on the screen, 0..1; the passes set it.
vec2 screenUv = vec2(0.5);

// p the point, n the shading and g the geometric normal, v towards the camera; R is the
// reflection sample (colour, confidence).
vec3 shadeSurface(vec3 p, vec3 n, vec3 g, vec3 v, vec3 colour, float m, float r, vec3 emission, float c, vec4 R) {
  float NdotV = clamp01(dot(n, v));
  if (grazingSwitch > 0.0) {
    // Rough surfaces look smoother at grazing angles.
    float q = pow(1.0 - NdotV, 4.0);
    r = mix(r, min(r, 1.0 - q), 0.5);
    r = 0.5 * r + 0.5 * pow(max(r, 0.0), 1.0 + q);
  }

  float o = 1.0;
  vec3 ambient = vec3(1.0);
  float s = 1.0;
  if (passMode == lightingMode && captureSwitch == 0.0) {
    o = pow(clamp01(textureLod(occlusionTexture, screenUv, 0.0).r), aoExponent);
    o = 1.0 - aoStrength * (1.0 - o);
    ambient = mix(aoAmbient, vec3(1.0), o);
    s = clamp01(pow(NdotV + o, max(r, 0.0)) - 1.0 + o);
  }

  float t = smoothstep(0.3, 1.0, m);
  vec3 D = colour * (1.0 - t) * (1.0 - t) * ambient;
  vec3 S = mix(vec3(1.0 - pow(t, 0.15)), colour, t);
  if (passMode == reflectionMode) S = vec3(dot(colour, vec3(0.33)));

  float w = clamp01(R.a * reflectionWeight);
  vec3 ibl = environmentLight(n, g, v, r, m, S, D * o, c, s * s * (1.0 - w));
  // The lights once for the surface and, with a clearcoat, once more for the smooth coat on the
  // geometric normal, which the direct light then blends towards (tested at the loop's end, as
  // the lights' own loop is).
  vec3 direct = vec3(0.0);
  float coatF0 = 0.1;
  if (c > 1.0) {
    coatF0 += (c - 1.0) / 10.0;
    c = 1.0;
  }
  int layer = 0;
  do {
    bool coat = layer == 1;
    vec3 light = sceneLights(p, coat ? g : n, v, coat ? vec3(0.0) : D, coat ? vec3(s * (1.0 - w)) : S * s * (1.0 - w),
                             coat ? 0.08 : r, coat ? coatF0 : m);
    direct = coat ? mix(direct, light, c * fresnelSchlick(coatF0, 1.0, NdotV)) : light;
  } while (++layer < (c > 0.0 ? 2 : 1) + keepLoop());
  vec3 mirror = S * R.rgb * fresnelSchlick(m, clamp01(50.0 * m), NdotV) * w * s * s;
  return ibl + direct + mirror + emission;
}
