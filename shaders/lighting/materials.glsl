// materials.glsl — the material functions of the ray-marched scenes by id: 0 plain, 1 worn
// paint, 2 spotted brushed metal, 3 glowing noise, 4 cracked bricks, 5 wood, 6 tread plate,
// 7 rock with dirt, 8 metal tiles, 9 copper with patina, 10 flake paint, 23 emitter. Each
// scene's sceneMaterial calls libraryMaterial for these ids.
const int emitterMaterial = 23;

// Always 0, but not known to the compiler: a loop bound plus this stays a loop, and a loop is
// compiled once where unrolling it would copy its body (the noise is large) for every round.
int keepMaterialLoop() { return int(min(abs(tuning.y), 0.0)); }

// Distance from q to the nearest of one jittered point per unit cell.
float voronoiDistance(vec3 q) {
  vec3 cell = floor(q);
  float nearest = 10.0;
  for (int z = -1; z <= 1 + keepMaterialLoop(); ++z) {
    for (int y = -1; y <= 1; ++y) {
      for (int x = -1; x <= 1; ++x) {
        vec3 c = cell + vec3(x, y, z);
        vec3 point = c + 0.5 + 1.3 * (cellRandom3(c) - vec3(0.5, 0.0, 0.0));
        nearest = min(nearest, length(point - q));
      }
    }
  }
  return nearest;
}

// Distance to the edges of the Chebyshev cells of one jittered point per cell of the plane.
float chebyshevEdge(vec2 q) {
  vec2 cell = floor(q);
  float first = 10.0, second = 10.0;
  for (int y = -1; y <= 1 + keepMaterialLoop(); ++y) {
    for (int x = -1; x <= 1; ++x) {
      vec2 c = cell + vec2(x, y);
      vec2 point = c + 0.5 + 0.8 * (cellRandom3(vec3(c, 7.0)).yz);
      float d = maxComp(abs(point - q));
      if (d < first) {
        second = first;
        first = d;
      } else {
        second = min(second, d);
      }
    }
  }
  return second - first;
}

// The noise the textured materials draw on, evaluated once per material in one loop: fbm3 of
// q = pos x scale x 10 at the frequencies of materialFrequencies, and the Voronoi distance of
// q warped by the third of them.
const float materialFrequencies[8] = float[8](2.5, 5.0, 10.0, 20.0, 40.0, 80.0, 200.0, 300.0);
float materialNoise[8];
float materialCells = 0.0;

// The plain material needs only the fourth frequency (its bump), the others all of them.
void evaluateMaterialNoise(vec3 q, bool all) {
  for (int k = all ? 0 : 3; k < (all ? 8 : 4) + keepMaterialLoop(); ++k)
    materialNoise[k] = fbm3(q * materialFrequencies[k] + float(k) * 1.7);
  if (all) materialCells = voronoiDistance(q + materialNoise[2]);
}

vec3 hsvFromRgb(vec3 c) {
  vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 rgbFromHsv(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp01(p - 1.0), c.y);
}

// 0 plain: params x metallic, y roughness, z bump, w above 1 glows with the colour.
Material plainMaterial(MaterialInput m) {
  Material s = defaultMaterial();
  s.color = m.color;
  s.metallic = m.params.x;
  s.roughness = m.params.y;
  s.emission = max(0.0, m.params.w - 1.0) * m.color;
  s.height = m.params.z == 0.0 ? 0.0 : materialNoise[3] * m.params.z * 0.01;
  return s;
}

// 1 worn paint on metal: x how much paint has worn off, z its clearcoat.
Material wornPaint(MaterialInput m) {
  vec3 q = m.pos * m.scale * 10.0;
  Material s = defaultMaterial();
  float v = materialCells;
  float grain = 0.5 + 0.5 * materialNoise[5];
  float j = 3.0 * materialNoise[1] - (m.params.x - 0.5);
  float thickness = v - j;
  if (thickness > 0.0) {
    s.color = m.color * (0.2 + 0.8 * grain);
    s.metallic = 0.3;
    s.roughness = mix(0.35, 1.0, grain * grain);
    s.clearcoat = clamp01(m.params.z + thickness);
    s.height = min(thickness, 0.2) * 0.004;
  } else {
    s.color = vec3(0.6, 0.58, 0.55);
    s.metallic = 0.7 + 0.3 * grain;
    s.roughness = max(0.2, 0.5 * grain);
    s.height = 0.0;
  }
  return s;
}

// 2 brushed metal with round spots of a rougher finish; x roughens, z bump.
Material spottedMetal(MaterialInput m) {
  vec3 q = m.pos * m.scale * 10.0;
  Material s = defaultMaterial();
  s.color = mix(m.color, vec3(0.9), 0.6);
  s.metallic = 1.0;
  float spots = 0.0;
  for (int i = 0; i < 4 + keepMaterialLoop(); ++i) {
    float size = 1.0 + 0.1 * float(i * i);
    vec3 c = q / size + float(i) * 17.3;
    vec3 r = cellRandom3(c);
    vec3 centre = floor(c) + 0.5 + 0.3 * r.yzy;
    float radius = 0.1 + 0.25 * fract(r.x);
    spots += smoothstep(radius, radius * 0.6, length(c - centre));
  }
  spots = clamp01(spots);
  s.roughness = sqrt(spots) * (0.6 + 0.4 * materialNoise[0]) * (1.0 + m.params.x) + 0.25 * m.params.x;
  s.roughness = clamp(s.roughness, 0.05, 1.0);
  s.height = materialNoise[3] * m.params.z * 0.001;
  return s;
}

// 3 glowing noise in the input colour; x sharpens and brightens it.
Material glowingNoise(MaterialInput m) {
  vec3 q = m.pos * m.scale * 10.0;
  Material s = defaultMaterial();
  s.color = vec3(0.5);
  s.roughness = 0.3;
  float sharp = clamp01(m.params.x);
  float glow = 0.5 + 0.5 * (0.7 * materialNoise[4] + 0.3 * materialNoise[1]);
  // At x = 0 the glow is the colour itself, flat; x brings the noise out.
  s.emission = m.color * pow(clamp01(glow), 3.0 * sharp) * (1.0 + 5.0 * sharp);
  return s;
}

// 4 bricks in offset rows with glowing cracks in rare rows.
Material crackedBricks(MaterialInput m) {
  vec3 q = m.pos * m.scale;
  Material s = defaultMaterial();
  vec3 localNormal = abs(surface.worldToLocal * surface.n);
  vec2 uv = localNormal.x > max(localNormal.y, localNormal.z) ? q.zy
          : (localNormal.y > localNormal.z ? q.xz : q.xy);
  const vec2 brick = vec2(0.12, 0.06);
  vec2 b = uv / brick;
  float row = floor(b.y);
  b.x += 0.5 * mod(row, 2.0);
  vec2 cell = floor(b);
  vec2 f = (fract(b) - 0.5) * brick;
  float mortar = -distBox2(f, brick * 0.5 - 0.006);
  // Crack segments across the brick, joined with a smooth minimum.
  float crack = 1.0;
  for (int i = 0; i < 4 + keepMaterialLoop(); ++i) {
    vec3 r = cellRandom3(vec3(cell, float(i) * 3.1));
    if (fract(r.x * 7.0) > 0.6) continue;
    vec2 a = r.yz * brick;
    vec2 e = cellRandom3(vec3(cell + 11.0, float(i))).yz * brick * 1.4;
    vec2 pa = f - a, ba = e - a;
    float h = clamp01(dot(pa, ba) / max(dot(ba, ba), 1e-9));
    float d = length(pa - ba * h) - 0.001;
    float k = 0.004;
    float blend = clamp01(0.5 + 0.5 * (d - crack) / k);
    crack = mix(d, crack, 1.0 - blend) - k * blend * (1.0 - blend);
  }
  float variation = 0.7 + 0.3 * cellRandom3(vec3(cell, 1.0)).y * 2.0;
  s.color = vec3(0.8, 0.35, 0.25) * variation;
  s.roughness = 0.7;
  float inCrack = smoothstep(0.001, 0.0, crack);
  float glowingRow = step(0.85, fract(cellRandom(vec3(0.0, row, 5.0)) * 3.7));
  s.emission = vec3(100.0, 2.0, 0.4) * 15.0 * inCrack * glowingRow;
  s.color *= 1.0 - 0.8 * inCrack;
  float groove = max(smoothstep(0.0, 0.003, mortar), inCrack);
  s.color = mix(s.color, vec3(0.25, 0.24, 0.22), smoothstep(0.0, 0.002, mortar));
  s.height = -groove * 0.004 * (0.3 + 0.7 * surface.transformationConfidence);
  return s;
}

// 5 wood rings; z is the strength of the light that passes under the surface.
Material woodRings(MaterialInput m) {
  vec3 q = m.pos * m.scale * 10.0;
  Material s = defaultMaterial();
  float rings = length(q.xy + 0.3 * vec2(materialNoise[0], materialNoise[1])) * 30.0;
  rings += 2.0 * materialNoise[3];
  float density = pow(0.5 + 0.5 * sin(rings), 3.0);
  float grain = 0.5 + 0.5 * materialNoise[7];
  s.color = vec3(0.97, 0.35, 0.12) * mix(0.55, 0.2, density) * (0.8 + 0.4 * grain);
  s.roughness = 0.3 + 0.7 * density;
  s.sssColor = pow(density, 4.0) * vec3(1.0, 0.1, 0.0) * max(0.0, m.params.z);
  s.height = density * 0.0005;
  return s;
}

// 6 tread plate: raised lozenges in two diagonals; y roughness.
Material treadPlate(MaterialInput m) {
  vec2 q = (m.pos * m.scale * 10.0).xz;
  Material s = defaultMaterial();
  s.color = vec3(0.6);
  s.metallic = 1.0;
  s.roughness = clamp01(m.params.y);
  vec2 f = fract(q) - 0.5;
  vec2 a = f - vec2(0.25);
  vec2 b = f + vec2(0.25);
  vec2 c = vec2(f.x + 0.25, f.y - 0.25);
  vec2 d = vec2(f.x - 0.25, f.y + 0.25);
  rotate45(a);
  rotate45(b);
  c = vec2(c.y, -c.x);
  d = vec2(d.y, -d.x);
  rotate45(c);
  rotate45(d);
  float lozenge = min(min(distBox2(a, vec2(0.17, 0.04)), distBox2(b, vec2(0.17, 0.04))),
                      min(distBox2(c, vec2(0.17, 0.04)), distBox2(d, vec2(0.17, 0.04))));
  s.height = smoothstep(0.03, -0.02, lozenge) * 0.001;
  return s;
}

// 7 rock with dirt in the crevices and on steep faces; z shifts how wet it is.
Material rockWithDirt(MaterialInput m) {
  vec3 q = m.pos * m.scale * 10.0;
  Material s = defaultMaterial();
  float v = materialCells * 1.5;
  float crevice = smoothstep(0.15, 0.6, v);
  vec3 rock = vec3(0.42, 0.4, 0.37) * (0.7 + 0.3 * materialNoise[5]);
  s.color = rock * mix(1.0, 0.35, crevice);
  float steep = 1.0 - abs(surface.n.y);
  float dirt = clamp01(steep * 1.5 - 0.3 + 0.5 * materialNoise[3] + crevice * 0.5);
  s.color = mix(s.color, vec3(0.09, 0.04, 0.01), dirt);
  float wet = clamp01(dirt + 0.6 * materialNoise[2] - 0.4 + m.params.z);
  s.roughness = mix(0.85, 0.25, wet);
  s.clearcoat = wet;
  s.metallic = 0.03;
  s.height = -crevice * 0.003;
  return s;
}

// 8 metal tiles with grooves and short random line segments; x bump.
Material metalTiles(MaterialInput m) {
  vec3 q = m.pos * m.scale * 10.0;
  Material s = defaultMaterial();
  vec2 uv = q.xz + q.y;
  float edge = chebyshevEdge(uv / 3.0) * 3.0;
  float mask = smoothstep(0.08, 0.0, edge);
  vec2 lineCell = floor(uv);
  vec3 r = cellRandom3(vec3(lineCell, 3.0));
  vec2 f = fract(uv) - 0.5;
  float line = fract(r.x * 5.0) > 0.5 ? abs(f.y - r.y * 0.5) : abs(f.x - r.z * 0.5);
  float along = fract(r.x * 5.0) > 0.5 ? abs(f.x) : abs(f.y);
  mask = max(mask, smoothstep(0.03, 0.0, line) * step(along, 0.3 + 0.2 * r.y) * step(0.3, fract(r.x * 13.0)));
  s.color = m.color * (0.2 + 0.8 * (1.0 - mask));
  s.metallic = 1.0;
  s.roughness = 0.1 + 0.5 * mask;
  s.height = -mask * 0.002 * m.params.x;
  return s;
}

// 9 copper with pits, scratches and green-grey patina where it is most corroded.
Material copperPatina(MaterialInput m) {
  vec3 q = m.pos * m.scale * 10.0;
  Material s = defaultMaterial();
  float n = 0.5 + 0.5 * materialNoise[2];
  s.color = mix(vec3(0.8, 0.35, 0.13), vec3(0.16, 0.1, 0.024), smoothstep(0.3, 0.8, n));
  s.metallic = 1.0;
  s.roughness = 0.25 + 0.2 * n;
  float pits = 0.0;
  for (int i = 0; i < 3 + keepMaterialLoop(); ++i) {
    vec3 c = q * (4.0 + 3.0 * float(i)) + float(i) * 5.7;
    vec3 r = cellRandom3(c);
    vec3 centre = floor(c) + 0.5 + 0.35 * r.yzy;
    pits = max(pits, smoothstep(0.25, 0.1, length(c - centre)) * step(0.5, fract(r.x * 3.0)));
    vec2 scratch = fract(c.xz * vec2(1.0, 8.0)) - 0.5;
    pits = max(pits, 0.5 * smoothstep(0.05, 0.0, abs(scratch.y)) * step(0.8, fract(r.x * 11.0)));
  }
  s.roughness = mix(s.roughness, 0.8, pits);
  s.height = -pits * 0.0005;
  float corrosion = clamp01(0.5 + 0.5 * materialNoise[1] + 0.5 * pits - 0.3);
  float patina = smoothstep(0.55, 0.7, corrosion);
  float pn = 0.5 + 0.5 * materialNoise[4];
  s.color = mix(s.color, vec3(0.13, 0.14, 0.12) * (0.6 + 0.4 * pn), patina);
  s.metallic = mix(1.0, 0.04, patina);
  s.roughness = mix(s.roughness, 1.5 - 0.8 * pn, patina);
  return s;
}

// 10 flake paint: metal flakes under a clear coat, hue shifting by params.xyz towards grazing
// angles (params.w the sharpness).
Material flakePaint(MaterialInput m) {
  vec3 q = m.pos * m.scale;
  Material s = defaultMaterial();
  vec3 cell = floor(q / 0.001);
  vec3 flake = cellRandom3(cell) - vec3(0.5, 0.0, 0.0);
  // Flakes far smaller than a pixel average out: their tilt shrinks with the footprint.
  float footprint = clamp01(surface.pixelsize / 0.001);
  surface.n = normalize(surface.n + flake * 0.3 / (1.0 + footprint));
  float grazing = pow(clamp01(1.0 - dot(surface.n, surface.v)), max(m.params.w, 0.01));
  vec3 hsv = hsvFromRgb(m.color) + m.params.xyz * smoothstep(0.0, 1.0, grazing);
  s.color = rgbFromHsv(vec3(fract(hsv.x), clamp01(hsv.y), max(hsv.z, 0.0)));
  s.metallic = 1.0;
  s.roughness = 0.15 + 0.2 * footprint;
  s.clearcoat = 1.5;
  return s;
}

// 23 emitter: black, rough metal that only glows.
Material emitter(MaterialInput m) {
  Material s = defaultMaterial();
  s.color = vec3(0.0);
  s.metallic = 1.0;
  s.roughness = 1.0;
  s.emission = m.color;
  return s;
}

Material libraryMaterial(MaterialInput m) {
  bool textured = m.i >= 1 && m.i <= 9;
  if (textured || (m.i != emitterMaterial && m.i != 10 && m.params.z != 0.0))
    evaluateMaterialNoise(m.pos * m.scale * 10.0, textured);
  switch (m.i) {
    case 1:
      return wornPaint(m);
    case 2:
      return spottedMetal(m);
    case 3:
      return glowingNoise(m);
    case 4:
      return crackedBricks(m);
    case 5:
      return woodRings(m);
    case 6:
      return treadPlate(m);
    case 7:
      return rockWithDirt(m);
    case 8:
      return metalTiles(m);
    case 9:
      return copperPatina(m);
    case 10:
      return flakePaint(m);
    case emitterMaterial:
      return emitter(m);
    default:
      return plainMaterial(m);
  }
}
