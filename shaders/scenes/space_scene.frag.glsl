// space_scene.frag.glsl — program 35: a planet with rings and an atmosphere, its moon, and a
// mirror-like slab carved from a text layer, lit by a sun along +z before a nebula.
layout(location = 494) uniform vec3 slabColour = vec3(1.0);
layout(location = 495) uniform float slabTurnXY = 0.0;  // radians
layout(location = 496) uniform float slabTurnXZ = 0.0;  // radians
layout(location = 497) uniform vec2 slabSize = vec2(20.0, 10.0);  // half width (x and y), half depth
layout(location = 498) uniform vec3 slabCentre = vec3(0.0);
layout(location = 499) uniform float planetLongitude = 0.0;  // offset of the planet texture
layout(location = 500) uniform float slabLayer = 0.0;        // text layer carved into the slab
layout(location = 1130, binding = 30) uniform sampler2DArray textLayers;
layout(location = 1131, binding = 31) uniform sampler2D planetTexture;

const vec3 spaceSun = vec3(0.0, 0.0, 1.0);
const vec3 planetCentre = vec3(-500.0, 0.0, 4500.0);
const float planetRadius = 4000.0;
const vec3 moonCentre = vec3(3000.0, -2000.0, 0.0);
const float moonRadius = 100.0;
const vec3 planetColour = vec3(0.6, 0.12, 0.08);
const int planetMaterial = 12;
const int moonMaterial = 13;

// A layer's alpha with a cubic B-spline filter over its 1280-texel grid, from four bilinear
// reads.
float layerAlphaBicubic(vec2 st, float layer) {
  vec2 texel = st * 1280.0 - 0.5;
  vec2 i = floor(texel);
  vec2 f = texel - i;
  vec2 w0 = (1.0 - f) * (1.0 - f) * (1.0 - f) / 6.0;
  vec2 w1 = (4.0 - 6.0 * f * f + 3.0 * f * f * f) / 6.0;
  vec2 w3 = f * f * f / 6.0;
  vec2 w2 = 1.0 - w0 - w1 - w3;
  vec2 g0 = w0 + w1;
  vec2 g1 = w2 + w3;
  vec2 h0 = (i - 1.0 + w1 / g0 + 0.5) / 1280.0;
  vec2 h1 = (i + 1.0 + w3 / g1 + 0.5) / 1280.0;
  float a00 = textureLod(textLayers, vec3(h0.x, h0.y, layer), 0.0).a;
  float a10 = textureLod(textLayers, vec3(h1.x, h0.y, layer), 0.0).a;
  float a01 = textureLod(textLayers, vec3(h0.x, h1.y, layer), 0.0).a;
  float a11 = textureLod(textLayers, vec3(h1.x, h1.y, layer), 0.0).a;
  return g0.y * (g0.x * a00 + g1.x * a10) + g1.y * (g0.x * a01 + g1.x * a11);
}

// The slab with the layer's glyphs carved through it: the alpha is a 2D distance in slab half
// widths, extruded over the slab's depth.
float textSlab(vec3 p, out vec3 local) {
  vec3 q = p - slabCentre;
  ROTATE(q.xy, slabTurnXY);
  ROTATE(q.xz, slabTurnXZ);
  local = q;
  vec3 s = vec3(slabSize.x, slabSize.x, slabSize.y);
  float d = distBox(q, s);
  if (d > length(s)) return d;
  float glyph = layerAlphaBicubic(q.xy / s.xy * 0.5 + 0.5, slabLayer) * s.x;
  vec2 w = vec2(glyph, abs(q.z) - abs(s.z));
  float carved = min(max(w.x, w.y), 0.0) + length(max(w, vec2(0.0)));
  return max(d, carved);
}

void sceneShapes(vec3 p) {
  vec3 fromPlanet = p - planetCentre;
  addShape(length(fromPlanet) - planetRadius,
           MaterialInput(planetMaterial, planetColour, fromPlanet / planetRadius, 0.0008, vec4(0.2, 0.2, 0.0, 0.0)));
  addShape(length(p - moonCentre) - moonRadius,
           MaterialInput(moonMaterial, planetColour, p, 0.0008, vec4(0.2, 0.2, 0.0, 0.0)));
  vec3 local;
  float slab = textSlab(p, local);
  addShape(slab, MaterialInput(0, slabColour, local, 1.0, vec4(1.0, 0.05, 0.0, 0.0)));
}

// The band value of the rings at polar radius rho and angle phi: positive where there is dust.
float ringBand(float rho, float phi) {
  float band = float(hashInt(int(rho / 70.0))) / 1073741824.0 - 0.5;
  return band * (0.3 + noise3(vec3(rho, phi * rho, 0.0)));
}

// The rings lie in the planet's equatorial plane between radii 5000 and 7500.
float analyticHit(vec3 origin, vec3 direction, out vec3 normal) {
  normal = vec3(0.0, direction.y < 0.0 ? 1.0 : -1.0, 0.0);
  vec3 o = origin - planetCentre;
  if (abs(direction.y) < 1e-9) return FAR;
  float t = -o.y / direction.y;
  if (t <= 0.0) return FAR;
  vec3 h = o + t * direction;
  float rho = length(h.xz);
  if (rho <= 5000.0 || rho >= 7500.0) return FAR;
  if (ringBand(rho, atan(h.z, h.x)) <= 0.0) return FAR;
  return t;
}

MaterialInput floorInput(vec3 p, vec3 n, vec3 v) { return defaultInput(); }

// Ring dust in the planet's shadow is black (no reflectance at all); in the sun it takes the
// planet's material.
MaterialInput analyticInput(vec3 p) {
  vec3 h = p - planetCentre;
  vec3 across = h - dot(h, spaceSun) * spaceSun;
  if (length(across) < planetRadius && dot(h, spaceSun) < 0.0)
    return MaterialInput(0, vec3(0.0), h, 1.0, vec4(0.0));
  return MaterialInput(planetMaterial, vec3(0.6, 0.55, 0.08), h / planetRadius, 0.0008, vec4(0.2, 0.2, 0.0, 0.0));
}

bool sceneHasFloor() { return false; }

// Scattered sunlight at the limb, bluish on the day side and red where the sun sets.
vec3 atmosphereEmission(vec3 n, vec3 v) {
  float NdotV = dot(n, v);
  float NdotS = dot(n, spaceSun);
  float VS = dot(-v, spaceSun);
  float limb = 1.0 - exp(-0.03 / max(0.001, NdotV));
  float day = clamp01(0.15 + 0.85 * NdotS);
  float glowA = clamp01(0.1 + NdotS);
  float glowB = clamp01(0.08 + NdotS);
  float glowC = clamp01(0.05 + NdotS);
  float forward = clamp01(VS);
  vec3 glow = vec3(0.3, 0.5, 1.0) * (0.001 + day * day) + vec3(0.3, 0.7, 1.0) * forward * glowA * glowA +
              vec3(0.4, 2.0, 0.5) * 3.0 * pow(forward, 4.0) * glowB * glowB +
              vec3(3.0, 0.2, 0.02) * 20.0 * pow(forward, 10.0) * glowC * glowC;
  return glow * limb * sunIntensity * sunColour;
}

Material sceneMaterial(MaterialInput m) {
  if (m.i == 11) m.i = 0;
  if (m.i == planetMaterial) {
    Material s = plainMaterial(m);
    s.metallic = 0.002;
    s.roughness = 0.5;
    vec3 pos = m.pos;
    vec2 st = vec2(atan(pos.z, pos.x) / 3.1415926 + 1.0 + planetLongitude, pos.y * 0.5 + 0.5);
    s.color = textureLod(planetTexture, st, 0.0).rgb;
    s.emission += atmosphereEmission(surface.n, surface.v);
    return s;
  }
  if (m.i == moonMaterial) {
    MaterialInput copper = m;
    copper.i = 9;
    Material s = libraryMaterial(copper);
    s.metallic = 0.04;
    s.roughness = clamp01(2.0 * s.roughness);
    s.color *= vec3(2.0, 1.3, 1.3) * 0.3;
    s.height *= -0.4;
    s.emission += atmosphereEmission(surface.n, surface.v);
    return s;
  }
  return libraryMaterial(m);
}

vec3 sceneLights(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float r, float F0) {
  return sunLight(p, n, v, D, S, r, F0, spaceSun, sunColour, sunIntensity);
}

vec3 sceneSky(vec3 direction) { return nebula(direction) + sunDiscAt(direction, spaceSun); }
