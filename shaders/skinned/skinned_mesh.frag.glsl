// skinned_mesh.frag.glsl — the skinned mesh's surface into the G-buffer: plain, with an
// emission layer, textured from material maps, or a glowing ring.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = 20) uniform float debugView = 0.0;  // 1 the normal, 2 the texture coordinate
layout(location = 101) uniform vec3 baseColour = vec3(1.0);
layout(location = 102) uniform float metallic = 0.0;
layout(location = 103) uniform float roughness = 1.0;
layout(location = 104) uniform vec3 emission = vec3(0.0);
layout(location = 105) uniform float surfaceMode = 0.0;
layout(location = 106) uniform float emissionLayer = 0.0;
layout(location = 109) uniform float emissionStrength = 1000.0;
layout(location = 250) uniform vec3 ringColour = vec3(0.0, 1.0, 5.0);
layout(location = 251) uniform float ringPhase = 1.0;
layout(location = 252) uniform float ringNoise = 1.0;
// Declared, not read: the binding table uploads to them, as to every location of the interface.
layout(location = 12) uniform float declaredTwelve = 0.0;
layout(location = 100) uniform float declaredHundred = 0.0;
layout(location = 108) uniform float declaredHundredEight = 0.0;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2DArray materialMaps;

in vec3 surfaceNormal;
in vec2 surfaceUv;
in vec3 surfacePosition;
in vec3 surfaceRaw;
// The G-buffer distance is the ray marcher's: from the camera to the surface, so that the
// lighting pass finds the surface where the mesh put it.
in vec3 surfaceEye;

layout(location = 0) out vec4 gBuffer0;  // base colour, distance
layout(location = 1) out vec4 gBuffer1;  // shading normal, metallic
layout(location = 2) out vec4 gBuffer2;  // emission, roughness
layout(location = 3) out vec4 gBuffer3;  // geometric normal, clearcoat

void main() {
  vec3 base = baseColour, glow = emission, n = normalize(surfaceNormal);
  float metal = metallic, rough = roughness;
  float mode = abs(surfaceMode);
  if (mode < 0.5) {
  } else if (mode < 1.5) {
    glow += emissionStrength * texture(materialMaps, vec3(surfaceUv, emissionLayer)).rgb;
  } else if (mode < 2.5) {
    base = texture(materialMaps, vec3(surfaceUv, 0.0)).rgb;
    vec4 surface = texture(materialMaps, vec3(surfaceUv, 1.0));
    metal = surface.r;
    rough = surface.g;
    // The tangent frame from screen derivatives of position and texture coordinate.
    vec3 dpx = dFdx(surfacePosition), dpy = dFdy(surfacePosition);
    vec2 duvx = dFdx(surfaceUv), duvy = dFdy(surfaceUv);
    vec3 t = normalize(dpx * duvy.t - dpy * duvx.t);
    vec3 b = normalize(-dpx * duvy.s + dpy * duvx.s);
    n = normalize(mat3(t, b, n) * normalize(texture(materialMaps, vec3(surfaceUv, 2.0)).rgb - 0.5));
  } else {
    vec3 q = surfaceRaw;
    float r = length(q.xy), phi = atan(q.y, q.x);
    float band = clamp(cos(phi + ringPhase) + 0.5 * sin(phi + ringPhase), 0.0, 1.0);
    glow += smoothstep(0.85, 1.2, r) * smoothstep(3.0, 2.5, q.z) * band * band * ringColour;
    glow *= (1.0 - clamp(q.z / 6.0, 0.0, 1.0)) *
            pow(2.0 + ringNoise * fbm3(30.0 * vec3(r + time, phi, q.z)) + ringNoise * fbm3(30.0 * vec3(r + time, -phi, q.z)), 5.0);
  }
  if (debugView > 0.5 && debugView < 1.5) base = pow(0.5 + 0.5 * n, vec3(2.2));
  if (debugView > 1.5 && debugView < 2.5) base = vec3(surfaceUv, 0.0);
  gBuffer0 = vec4(base, length(surfaceEye));
  gBuffer1 = vec4(n, metal);
  gBuffer2 = vec4(glow, rough);
  gBuffer3 = vec4(n, 0.0);
  // Keeps the declared uniforms in the interface without changing a pixel.
  if (declaredTwelve + declaredHundred + declaredHundredEight < -1e30) gBuffer3 = vec4(0.0);
}
