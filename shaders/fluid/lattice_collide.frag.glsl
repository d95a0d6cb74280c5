// lattice_collide.frag.glsl — collision with dye advection (mode 1) and the starting fields
// (mode 3) of the lattice fluid, one fragment per cell.
layout(location = 1001) uniform float latticeWidth = 1.0;   // cells across
layout(location = 1002) uniform float latticeHeight = 1.0;  // cells up
layout(location = 700) uniform vec3 dyeColourA = vec3(1.0, 0.6, 0.3);
layout(location = 701) uniform vec3 dyeColourB = vec3(1.0);

layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D dyeImage;      // the colour carried along
layout(location = 1021, binding = 7) uniform sampler2D declaredUnit7;  // declared for the table

in vec2 uv;
layout(location = 0) out vec4 colour;

// One vortex turning about centre offset d.
vec2 vortex(vec2 d) { return 8.0 * vec2(d.y, -d.x) * exp(-30.0 * dot(d, d)); }
vec2 vortexPair(vec2 x) { return vortex(x - 0.5) + vortex(x + 0.5); }

float greyNoise() { return 0.5 + 0.5 * fbm3(600.0 * vec3(uv, 0.0)); }

void initialise(ivec2 cell, int width) {
  vec2 x = vec2(cell) / vec2(latticeWidth, latticeHeight);
  float density = 1.0;
  vec2 velocity = vec2(0.0);
  vec3 dye = vec3(greyNoise());
  int field = int(initialField + 0.5);
  if (field == 0) {
    density = (6.0 + 5.0 * sign(cos(PI * (x.x - 0.5)) * cos(PI * x.y - 0.3) - 0.996)) * exp(-x.y);
  } else if (field == 1) {
    velocity = vortexPair(x);
    dye = mix(dyeColourA, dyeColourB, greyNoise());
  } else if (field == 2) {
    density = exp(-x.y);
  } else {
    float band = x.y - mod(x.y, 1.0 / 12.0);
    float flow = fbm3(800.0 * vec3(band + 17.0, band * band + 2.0, 8.0 * sin(band)));
    velocity = vec2(-0.8 * flow * flow * flow, 0.1 + 0.1 * fbm3(600.0 * vec3(uv, 0.0)));
    for (int i = 0; i < 12; ++i) velocity += 0.3 * vortexPair(7.0 * x - vec2(0.5, 0.0) - vec2(0.0, float(i)));
    density = 1.2;
    dye = mix(dyeColourA, dyeColourB, float(hashInt(int(12.0 * band)) % 12) / 12.0) * greyNoise();
  }
  for (int i = 0; i < 9; ++i) latticeA[latticeIndex(cell, width, i)] = equilibrium(i, density, velocity);
  colour = vec4(dye, 1.0);
}

void collide(ivec2 cell, int width) {
  float f[9];
  float density = 0.0;
  vec2 momentum = vec2(0.0);
  for (int i = 0; i < 9; ++i) {
    f[i] = latticeA[latticeIndex(cell, width, i)];
    density += f[i];
    momentum += vec2(latticeDirection[i]) * f[i];
  }
  vec2 velocity = density != 0.0 ? momentum / density : vec2(0.0);
  float speed = length(velocity);
  if (speed > 1.0) velocity /= speed;
  for (int i = 0; i < 9; ++i)
    latticeB[latticeIndex(cell, width, i)] =
        clamp(mix(f[i], equilibrium(i, density, velocity), 1.0 / relaxationTime), 0.0, density);
  vec2 from = (vec2(cell) + 0.5 - velocity) / vec2(latticeWidth, latticeHeight);
  colour = vec4(textureLod(dyeImage, from, 0.0).rgb, density);
}

void main() {
  ivec2 cell = ivec2(gl_FragCoord.xy);
  int width = int(latticeWidth + 0.5);
  if (latticeMode == 3) {
    initialise(cell, width);
  } else {
    collide(cell, width);
  }
}
