// passes.glsl — the four passes of a ray-marching program, chosen by the pass mode: the cone
// pre-pass, the G-buffer, the reflections at half resolution and the lighting; each ends with
// the output guard. Derivatives are taken in uniform control flow, so every pixel runs the
// same steps and the hit classes only choose values.
in vec2 ndc;
in vec2 uv;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
layout(location = 2) out vec4 out2;
layout(location = 3) out vec4 out3;

const int missedHit = 0;
const int floorHit = 1;
const int analyticObjectHit = 2;
const int fieldHit = 3;

// A ray's first surface, before anything that takes derivatives.
struct SurfaceHit {
  int kind;
  float dist;  // along the ray; far for a miss
  vec3 point;
  vec3 n;  // geometric normal
  float gradientError;
  float iterations;  // steps the march took
  MaterialInput surfaceInput;
};

// Missed rays show the scene sky or the environment.
vec3 missColour(vec3 direction) {
  if (skySource > 0.0) return sceneSky(direction);
  return sampleEnvironment(direction, missRoughness) * missTint;
}

// Marches and classifies a ray: the floor plane and the analytic object limit the march, and a
// result at either limit is that object. The normal's step follows the hit distance or, for a
// reflected ray (pathBefore >= 0, the distance travelled before it), the whole path.
SurfaceHit traceSurface(vec3 origin, vec3 direction, float e, int budget, float start, bool refine, float pathBefore) {
  float plane = FAR;
  bool floorOn = sceneHasFloor() || forceFloor > 0.0;
  if (floorOn && direction.y < 0.0) plane = (origin.y - floorHeight) / -direction.y;
  vec3 analyticNormal = vec3(0.0, 1.0, 0.0);
  float analytic = analyticHit(origin, direction, analyticNormal);
  float limit = min(analytic, plane);

  MarchResult march;
  if (forceFloor > 0.0) {
    march = MarchResult(plane < far ? plane : far, 0.0, 0.0);
  } else {
    march = marchRay(origin, direction, budget, e, limit, min(start, limit));
  }

  SurfaceHit hit;
  hit.dist = march.dist;
  hit.iterations = march.relativeIterations * float(budget);
  hit.point = origin + direction * march.dist;
  hit.n = -direction;
  hit.gradientError = 0.0;
  hit.surfaceInput = defaultInput();
  if (plane < FAR && abs(march.dist - plane) <= 0.0001 * plane) {
    hit.kind = floorHit;
    hit.dist = plane;
    hit.point = origin + direction * plane;
    hit.n = vec3(0.0, 1.0, 0.0);
    surface.pixelsize = plane * e;  // the floor's patterns filter by the footprint
    hit.surfaceInput = floorInput(hit.point, hit.n, -direction);
  } else if (analytic < FAR && abs(march.dist - analytic) <= 0.0001 * analytic) {
    hit.kind = analyticObjectHit;
    hit.n = analyticNormal;
    hit.surfaceInput = analyticInput(hit.point);
  } else if (march.dist >= far) {
    hit.kind = missedHit;
    hit.dist = far;
  } else {
    hit.kind = fieldHit;
    if (refine) {
      hit.point = refineHit(origin, direction, hit.point, e);
      hit.dist = dot(hit.point - origin, direction);
    }
    float normalDistance = pathBefore >= 0.0 ? min(far, 2.5 * (hit.dist + pathBefore)) : hit.dist;
    SurfaceNormal sn = surfaceNormal(hit.point, march.error, normalDistance, e);
    hit.n = sn.n;
    hit.gradientError = sn.gradientError;
    evaluateScene(hit.point, evaluateMaterial);
    hit.surfaceInput = sceneNearestInput;
  }
  return hit;
}

// Fills the surface context for a hit and runs its material function.
Material materialOf(SurfaceHit hit, vec3 direction, float e) {
  setMaterialSpace(hit.point, hit.n, hit.surfaceInput.pos * hit.surfaceInput.scale, hit.dist);
  surface.pos = hit.point;
  surface.n = hit.n;
  surface.v = -direction;
  surface.gradientError = hit.gradientError;
  surface.pixelsize = hit.dist * e;
  Material m = sceneMaterial(hit.surfaceInput);
  m.metallic = clamp01(m.metallic);
  m.roughness = max(m.roughness, abs(hit.gradientError) * errorRoughness);
  return m;
}

// The depth buffer value of a point, for near 0.1 and far 10000.
float depthOf(vec3 point) {
  const float nearPlane = 0.1;
  const float farPlane = 10000.0;
  float m = -(farPlane + nearPlane) / (farPlane - nearPlane);
  float k = -2.0 * farPlane * nearPlane / (farPlane - nearPlane);
  float dp = dot(point - cameraPosition, normalize(cameraForward));
  return clamp01(0.5 * (-m * dp + k) / dp + 0.5);
}

// --- Mode 1: where the full-resolution rays of this pixel's 8 x 8 block may start.
void conePass() {
  ViewRay ray = pixelRay(ndc);
  if (orthoBlend > 0.0) {
    // Parallel rays do not share an apex, so there is no cone to march.
    out0 = vec4(0.0, 0.0, 0.0, reflectionStart);
    return;
  }
  // The cone must hold the rays through every corner of the pixel.
  vec3 centre = normalize(vec3(ray.screen, -focalDepth()));
  float s = 0.0;
  for (int c = 0; c < 4; ++c) {
    vec2 corner = ray.screen + pixelSize.y * vec2(c == 0 || c == 2 ? -1.0 : 1.0, c < 2 ? -1.0 : 1.0);
    vec3 side = cross(centre, normalize(vec3(corner, -focalDepth())));
    s = max(s, dot(side, side));
  }
  float k = s / (1.0 - s);
  out0 = vec4(0.0, 0.0, 0.0, coneMarch(ray.origin, ray.direction, 0.001, far, k, int(coneBudget)));
}

// The cone result of the pre-pass pixels this pixel's footprint overlaps: the least of them,
// so that a block boundary that does not fall on a pixel edge stays conservative.
float coneStart() {
  if (debugView == 11.0) return reflectionStart;
  vec2 coneSize = vec2(textureSize(gbuffer0, 0));
  ivec2 lo = ivec2(floor((gl_FragCoord.xy - 0.5) * pixelSize * coneSize));
  ivec2 hi = ivec2(floor((gl_FragCoord.xy + 0.5) * pixelSize * coneSize - 1e-4));
  lo = clamp(lo, ivec2(0), ivec2(coneSize) - 1);
  hi = clamp(hi, ivec2(0), ivec2(coneSize) - 1);
  float start = min(min(texelFetch(gbuffer0, lo, 0).a, texelFetch(gbuffer0, ivec2(hi.x, lo.y), 0).a),
                    min(texelFetch(gbuffer0, ivec2(lo.x, hi.y), 0).a, texelFetch(gbuffer0, hi, 0).a));
  return isBad(start) ? reflectionStart : max(start, 0.0);
}

// --- Mode 5: whether the pass traces the mirror ray of its pixel, whose first hit is the
// G-buffer's at texel source: reflections are on and that hit is a surface with a normal.
bool reflectionTraced(ivec2 source) {
  vec3 normal = texelFetch(gbuffer1, source, 0).xyz;
  return reflectionWeight != 0.0 && texelFetch(gbuffer0, source, 0).a <= 0.999 * far && dot(normal, normal) > 0.25;
}

// --- Mode 8: the lit picture.
vec3 debugPicture(vec4 g0, vec4 g1, vec4 g2, vec4 g3, vec3 lit) {
  float view = debugView;
  if ((view >= 2.0 && view <= 4.0) || view == 9.0) return g0.rgb;
  if (view > 4.0 && view < 5.0) {
    // Base colour, shading normal, emission and roughness, geometric normal and clearcoat.
    bool right = uv.x > 0.5;
    bool top = uv.y > 0.5;
    if (top && !right) return g0.rgb;
    if (top && right) return g1.xyz * 0.5 + 0.5;
    if (!right) return g2.rgb + vec3(g2.a) * vec3(0.0, 0.0, 1.0);
    return g3.xyz * 0.5 + 0.5 + vec3(g3.a * 0.25);
  }
  if (view == 5.0) return textureLod(reflectionTexture, uv, 0.0).rgb;
  if (view == 6.0) return vec3(pow(clamp01(textureLod(auxiliaryTexture, uv, 0.0).r * 3.0), aoExponent));
  if (view == 7.0) return vec3(pow(clamp01(textureLod(occlusionTexture, uv, 0.0).r * 3.0), aoExponent));
  if (view == 8.0) return heatRamp(log2(1.0 + g0.a / far));
  if (view == 10.0 || view == 11.0) return heatRamp(g0.r / max(marchBudget, 1.0));
  return lit;
}

// Bright colours per mode show where bad values came from instead of spreading them.
vec3 modeColour() {
  if (passMode == coneMode) return vec3(1000.0, 0.0, 0.0);
  if (passMode == gbufferMode) return vec3(0.0, 1000.0, 0.0);
  if (passMode == reflectionMode) return vec3(0.0);
  if (passMode == lightingMode) return vec3(1000.0, 1000.0, 1000.0);
  return vec3(0.0, 1000.0, 1000.0);
}

// The passes share one call of the tracer, of the material and of the shading each, because
// every call is a copy of the scene in the compiled program.
void main() {
  // Never taken, yet it halves the start-up on Mesa's software renderer: a program that cannot
  // discard gets a second compiled copy for blocks wholly inside the triangle, and for this
  // program each copy costs seconds.
  if (gl_FragCoord.x < 0.0) discard;
  screenUv = uv;
  out0 = vec4(0.0);
  out1 = vec4(0.0);
  out2 = vec4(0.0);
  out3 = vec4(0.0);
  // A copy for one kind of pixel (of the lighting or the reflections) writes no depth: the depth
  // test that chose its pixels then runs before it, and skips the rest.
#if !defined(SURFACE_PIXELS) && !defined(SKY_PIXELS)
  gl_FragDepth = gl_FragCoord.z;
#endif
#ifdef PIXEL_MASK
  // A reflection copy that only parts the pixels, by depth: 0 where the pass traces, 1 where it
  // leaves black, so that its copy for surfaces skips the rest.
  gl_FragDepth = reflectionTraced(ivec2(gl_FragCoord.xy) * 2) ? 0.0 : 1.0;
  return;
#endif
  bool gbuffer = passMode == gbufferMode;
  bool reflection = passMode == reflectionMode;
  bool lighting = passMode == lightingMode;
  bool known = gbuffer || reflection || lighting || passMode == coneMode;

  if (passMode == coneMode) conePass();

  // What to trace: the camera ray in the G-buffer pass; the mirror ray of the first hit of the
  // full-resolution pixel under this one in the reflection pass.
  ViewRay ray = pixelRay(ndc);
  vec3 origin = ray.origin;
  vec3 direction = ray.direction;
  float e = ray.pixelAngle;
  float firstDistance = 0.0;
  bool traced = gbuffer;
  if (reflection) {
    ivec2 source = ivec2(gl_FragCoord.xy) * 2;
    vec4 g0 = texelFetch(gbuffer0, source, 0);
    vec3 normal = texelFetch(gbuffer1, source, 0).xyz;
    ray = pixelRay((vec2(source) + 0.5) * pixelSize - 1.0);
    firstDistance = g0.a;
    traced = reflectionTraced(source);
    direction = reflect(ray.direction, normal);
    e = ray.pixelAngle;
    origin = ray.origin + ray.direction * firstDistance + (10.0 * direction + 2.0 * normal) * 0.1 * e * firstDistance;
    e *= 1.0 + 400.0 * max(length(dFdx(direction)), length(dFdy(direction)));
  }

  SurfaceHit hit;
  hit.kind = missedHit;
  hit.dist = far;
  hit.point = origin + direction * far;
  hit.n = -direction;
  hit.gradientError = 0.0;
  hit.iterations = 0.0;
  hit.surfaceInput = defaultInput();
  if (traced) {
    hit = traceSurface(origin, direction, e, gbuffer ? int(marchBudget) : int(0.7 * marchBudget),
                       gbuffer ? coneStart() : reflectionStart, gbuffer, reflection ? firstDistance : -1.0);
  }

  // A normal facing away is replaced by the other pixel's of its row pair, where that exists.
  vec3 other = hit.n - dFdy(hit.n) * sign(mod(floor(gl_FragCoord.y), 2.0) - 0.5);
  if (gbuffer && dot(hit.n, direction) > 0.0 && hit.kind == fieldHit && !isBad(other) && dot(other, other) > 1e-12)
    hit.n = normalize(other);

  Material m = materialOf(hit, direction, e);
  vec3 shading = bumpedNormal(hit.point, surface.n, direction, m.height, hit.dist,
                              gbuffer && bumpSwitch > 0.0 && hit.kind != missedHit);

  if (gbuffer) {
    if (hit.kind == missedHit) {
      out0 = vec4(0.0, 0.0, 0.0, far);
      gl_FragDepth = 1.0;
    } else {
      out0 = vec4(m.color, hit.dist);
      out1 = vec4(shading, m.metallic);
      out2 = vec4(m.emission, m.roughness);
      out3 = vec4(hit.n, m.clearcoat);
      // The lighting shades as sky what lies this far and parts its pixels by this depth.
      gl_FragDepth = hit.dist < 0.999 * far ? depthOf(hit.point) : 1.0;
    }
    // Iteration counts in place of the colour, to weigh what the cone pre-pass saves.
    if (debugView == 10.0 || debugView == 11.0) out0.rgb = vec3(hit.iterations);
  }

  // What to shade: the reflected hit, or the G-buffer's surface in the lighting pass.
  vec4 g0 = vec4(0.0), g1 = vec4(0.0), g2 = vec4(0.0), g3 = vec4(0.0);
  vec3 point = hit.point;
  vec3 n = surface.n;
  vec3 g = hit.n;
  vec3 colour = m.color;
  float metallic = m.metallic;
  float roughness = m.roughness;
  vec3 emission = m.emission;
  float clearcoat = m.clearcoat;
  vec4 R = vec4(0.0);
  float dist = hit.dist;
  bool surfaceHit = traced && hit.kind != missedHit;
  if (lighting) {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    g0 = texelFetch(gbuffer0, pixel, 0);
    g1 = texelFetch(gbuffer1, pixel, 0);
    g2 = texelFetch(gbuffer2, pixel, 0);
    g3 = texelFetch(gbuffer3, pixel, 0);
    dist = g0.a;
    point = ray.origin + ray.direction * dist;
    n = g1.xyz;
    g = g3.xyz;
    colour = g0.rgb;
    metallic = g1.a;
    roughness = g2.a;
    emission = g2.rgb;
    clearcoat = g3.a;
    R = textureLod(reflectionTexture, uv, 0.0);
#if defined(SURFACE_PIXELS)
    surfaceHit = true;
#elif defined(SKY_PIXELS)
    surfaceHit = false;
#else
    surfaceHit = dist < 0.999 * far;
#endif
  }
  if (reflection || lighting) {
    vec3 lit;
    if (surfaceHit) {
      lit = shadeSurface(point, n, g, -direction, colour, metallic, roughness, emission, clearcoat, R);
    } else {
      lit = missColour(direction);
      dist = far;
    }
    if (lighting) {
      float f = exp(-dist * pow(0.3, fogExponent));
      vec3 fog = skySource > 0.5 ? plainSky(direction) : fogColour;
      lit = mix(fog, lit, f);
      if (overlaySwitch > 0.5) lit = sequencerOverlay(lit, uv);
      if (debugView != 0.0) lit = debugPicture(g0, g1, g2, g3, lit);
      out0 = vec4(lit, dist);
    } else {
      out0 = traced ? vec4(lit, dist) : vec4(0.0);
    }
  }

  if (!known || isBad(out0) || minComp(out0) < 0.0) out0 = vec4(modeColour(), isBad(out0.a) ? far : abs(out0.a));
  if (isBad(out1)) out1 = vec4(0.0, 0.0, 1.0, 0.0);
  if (isBad(out2)) out2 = vec4(0.0);
  if (isBad(out3)) out3 = vec4(0.0, 0.0, 1.0, 0.0);
}
