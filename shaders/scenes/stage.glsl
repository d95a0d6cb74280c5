// stage.glsl — what the empty stage and the material show-room share: their uniforms, the ring
// of ten sphere lights, the two tube lights, the sun light, the sky and the scene hooks that
// are alike in both.
layout(location = 200) uniform float unused200 = 0.3;
layout(location = 201) uniform vec3 gridColour = vec3(0.2);  // grid pieces and material samples
layout(location = 202) uniform vec3 ringLightColour = vec3(300.0);
layout(location = 203) uniform float rainbowLights = 0.0;  // above 0.5 the ring takes a rainbow
layout(location = 204) uniform vec4 sampleParams = vec4(0.5);
layout(location = 205) uniform vec3 floorColour = vec3(0.1);
layout(location = 206) uniform float floorMetallic = 0.0;
layout(location = 207) uniform float floorRoughness = 0.6;
layout(location = 208) uniform float floorBump = 0.1;
layout(location = 209) uniform float tubeLength = 12.0;
layout(location = 210) uniform float tubeRadius = 0.5;

const vec3 warmTube = vec3(1000.0, 300.0, 50.0);
const vec3 coolTube = vec3(50.0, 300.0, 1000.0);

// The ring's rainbow at angle a, before squaring and scaling.
vec3 rainbowAt(float a) { return (vec3(sin(a), sin(a + TAU / 3.0), sin(a + 2.0 * TAU / 3.0)) + 1.0) * 0.5; }

// The ring lights at (10 sin a, 5, 10 cos a) and the tubes along z at x = +-18, height 12,
// the tubes' colours times tubeScale; with the sun, also a sun-coloured sphere light kept 10
// units from the point towards the sun. The ring's spheres have a loop of their own, in which
// the compiler drops the tube's code, and the rest another: each light is compiled once per
// loop. Both loops test at their end, which Mesa's software renderer runs a little faster
// than a test at the start.
vec3 stageLights(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float r, float F0, float tubeScale, bool withSun) {
  vec3 light = vec3(0.0);
  // The sine and cosine of light i's angle, turned on by a tenth of a turn each round: worked
  // out with sin and cos per light, they and the rainbow's sines cost the software renderer a
  // twentieth of the lighting (a table of constants cost as much, read per pixel).
  const vec2 turn = vec2(sin(TAU / 10.0), cos(TAU / 10.0));
  const vec2 third = vec2(sin(TAU / 3.0), cos(TAU / 3.0));
  const vec2 twoThirds = vec2(sin(2.0 * TAU / 3.0), cos(2.0 * TAU / 3.0));
  vec2 ring = vec2(0.0, 1.0);
  int i = 0;
  do {
    // sin(a), sin(a + TAU / 3) and sin(a + 2 TAU / 3), as rainbowAt takes them.
    vec3 phases = vec3(ring.x, dot(ring, third.yx), dot(ring, twoThirds.yx));
    vec3 glow = (phases + 1.0) * 0.5 + 0.01;
    vec3 colour = rainbowLights < 0.5 ? ringLightColour : glow * glow * 2500.0;
    light += areaLight(p, n, v, D, S, r, F0, vec3(10.0 * ring.x, 5.0, 10.0 * ring.y), vec3(0.0, 0.0, 1.0), 0.5, 0.0,
                       colour, 1.0);
    ring = vec2(ring.x * turn.y + ring.y * turn.x, ring.y * turn.y - ring.x * turn.x);
  } while (++i < 10 + keepLoop());
  do {
    bool tube = i < 12;
    vec3 at = tube ? vec3(i == 10 ? 18.0 : -18.0, 12.0, 0.0) : p + 10.0 * sunDirection();
    vec3 colour = tube ? (i == 10 ? warmTube : coolTube) * tubeScale : sunColour;
    light += areaLight(p, n, v, D, S, r, F0, at, vec3(0.0, 0.0, 1.0), tube ? tubeRadius : 0.5, tube ? tubeLength : 0.0,
                       colour, tube ? 1.0 : sunIntensity);
  } while (++i < (withSun ? 13 : 12) + keepLoop());
  return light;
}

// The hooks both scenes fill alike: the shared materials, a floor, no analytic object, and the
// cloudy sky or the nebula.
Material sceneMaterial(MaterialInput m) { return libraryMaterial(m); }

bool sceneHasFloor() { return true; }

float analyticHit(vec3 origin, vec3 direction, out vec3 normal) {
  normal = vec3(0.0, 1.0, 0.0);
  return FAR;
}

MaterialInput analyticInput(vec3 p) { return defaultInput(); }

vec3 sceneSky(vec3 direction) { return skyChoice < 0.5 ? cloudySky(direction) : nebula(direction); }
