// material_room.frag.glsl — program 38: the material show-room. An 8 x 8 grid of pieces from
// metal to dielectric and smooth to rough, a row of samples of the material functions, a
// mirror sphere, and the stage's lights shown as glowing tubes and a ring of spheres.

// A sample piece standing on the floor: a carved cube on columns with a post, a ball and a
// crown of spikes.
float showroomPiece(vec3 p) {
  float b = distBox(p - vec3(0.0, 0.25, 0.0), vec3(0.25));
  float d = max(b - 0.05, -maxComp(0.15 - abs(p)));
  d = unionColumns(d, b, 0.05, 3.0);
  ROTATE(p.xz, -0.4);
  float k = unionRound(d, distCylinderY(p, 0.07, 0.9), 0.1);
  vec3 q = p;
  mirrorOctant(q.xz, vec2(0.115));
  k = max(k, -subtractChamfer(length(q.xz) - 0.1, p.y - 0.5, 0.03));
  d = min(d, k);
  p.y -= 0.85;
  d = min(d, length(p) - 0.2);
  ROTATE45(p.xy);
  vec3 flipped = p * vec3(1.0, -1.0, 1.0) + vec3(0.0, 0.33, 0.0);
  d = max(d, -distConeY(flipped, 0.5, 0.25));
  d = max(d, -distConeY(flipped, 0.3, 0.3));
  d = max(d, -distCylinderY(p - vec3(0.0, 0.18, 0.0), 0.08, 0.1));
  vec3 e = p;
  repeatPolar(e.xz, 12.0);
  ROTATE(e.xy, 0.65);
  d = min(d, distConeY(e.yxz - vec3(0.0, 0.19, 0.0), 0.03, 0.1));
  return d;
}

void sceneShapes(vec3 p) {
  // The platform only bounds the pieces: near it they are modelled, farther away its distance
  // is a safe step.
  float platform = min(distBox(p, vec3(4.5, 1.0, 4.5)), distBox(p + vec3(-6.0, 0.0, 7.0), vec3(7.0, 1.0, 0.7)));
  if (platform < 0.5) {
    vec3 e = p + vec3(4.0, 0.0, 4.0);
    float metal = 1.0 - repeat1Clamped(e.x, 1.0, 0.0, 8.0) / 8.0;
    float rough = 1.0 - repeat1Clamped(e.z, 1.0, 0.0, 8.0) / 8.0;
    MaterialInput m = materialInput(0, gridColour, e, vec4(metal, rough, 0.0, 0.0));
    if (p.z < -5.0) {
      e = p + vec3(0.0, 0.0, 7.0);
      float id = repeat1Clamped(e.x, 1.0, 0.0, 10.0);
      m = materialInput(int(id), gridColour, e - vec3(0.0, 0.1, 0.1), sampleParams);
    }
    addShape(min(max(0.0, platform) + 0.3, showroomPiece(e)), m);
  } else {
    addShape(platform);
  }
  addShape(length(p - vec3(0.0, 5.0, 0.0)) - 1.0, materialInput(0, vec3(0.8), p, vec4(1.0, 0.15, 0.0, 0.0)));

  // The visible emitters; during probe capture they are left out so that the probes do not
  // carry the lights twice.
  if (captureSwitch < 0.5) {
    vec3 t = p;
    float side = mirror1(t.x, 18.0);
    t.y -= 12.0;
    vec3 tubeColour = side > 0.0 ? vec3(100.0, 30.0, 1.0) * 20.0 : vec3(5.0, 30.0, 100.0) * 20.0;
    addShape(distCapsuleY(t.xzy, tubeRadius, tubeLength * 0.5), materialInput(emitterMaterial, tubeColour, t, vec4(0.0)));

    vec3 r = p - vec3(0.0, 6.0, 0.0);
    ROTATE(r.xz, -0.75 * TAU);
    float cell = repeatPolar(r.xz, 10.0);
    r.x -= 10.0;
    vec3 colour = ringLightColour * 0.1;
    if (rainbowLights >= 0.5 && wantsMaterial()) {
      vec3 glow = rainbowAt((1.0 - cell / 10.0) * TAU) + 0.1;
      colour = glow * glow * 1500.0;
    }
    addShape(length(r) - 0.5, materialInput(emitterMaterial, colour, r, vec4(0.0)));
  }
}

// A checkerboard of 4 x 4 squares whose edges are ramps one and a half pixels wide, so the
// floor does not shimmer in the distance.
MaterialInput floorInput(vec3 p, vec3 n, vec3 v) {
  vec2 q = p.xz;
  vec2 cell = repeat2(q, vec2(4.0));
  float w = 1.5 * surface.pixelsize / max(dot(n, v), 1e-3);
  vec2 ramps = clamp01((abs(q) - 2.0 + w) / (2.0 * w));
  ramps = mix(ramps, 1.0 - ramps, mod(cell, 2.0));
  float c = ramps.x + ramps.y;
  if (c > 1.0) c = 2.0 - c;
  return materialInput(0, floorColour * (0.1 + 0.9 * c), p, vec4(floorMetallic, floorRoughness, floorBump, 0.0));
}

vec3 sceneLights(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float r, float F0) {
  return stageLights(p, n, v, D, S, r, F0, 20.0, false);
}
