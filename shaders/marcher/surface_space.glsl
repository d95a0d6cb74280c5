// surface_space.glsl — the hit's material space from screen derivatives and the bump-mapped
// shading normal. Both take derivatives, so the passes call them in uniform control flow.

// How fast the normal and the material position change across a pixel, squared; the bump
// fades out as it grows.
float materialSpaceSpread = 0.0;

// Sets worldToLocal, localToWorld and transformationConfidence of the surface context from the
// screen derivatives of the hit point and of the material-space position.
void setMaterialSpace(vec3 hit, vec3 n, vec3 localPos, float dist) {
  vec3 dx = dFdx(hit);
  vec3 dy = dFdy(hit);
  vec3 lx = dFdx(localPos);
  vec3 ly = dFdy(localPos);
  vec3 dn = normalize(dx);
  vec3 nl = normalize(cross(normalize(lx), normalize(ly)));
  vec3 lxn = normalize(lx);
  mat3 world = mat3(dn, n, cross(dn, n));
  mat3 local = mat3(lxn, nl, cross(lxn, nl));
  mat3 worldToLocal = local * transpose(world);
  float ev = max(max(length(dFdx(n)), length(dFdy(n))), max(length(lx), length(ly)) / max(dist, 1e-6));
  ev *= ev;
  materialSpaceSpread = ev;
  bool bad = isBad(worldToLocal[0]) || isBad(worldToLocal[1]) || isBad(worldToLocal[2]);
  surface.worldToLocal = bad ? mat3(1.0) : worldToLocal;
  surface.localToWorld = bad ? mat3(1.0) : transpose(worldToLocal);
  surface.transformationConfidence = bad ? 0.0 : clamp01(1.0 - 10.0 * ev);
}

// The shading normal from n and the material's height, facing the camera. enabled carries the
// switch and the pass; the bump also stays off where the distance jumps between pixels.
vec3 bumpedNormal(vec3 hit, vec3 n, vec3 ray, float height, float dist, bool enabled) {
  float ddist = max(abs(dFdx(dist)), abs(dFdy(dist))) / max(dist, 1e-6);
  height *= sqrt(max(0.0, dot(-n, ray)));
  vec3 dpx = dFdx(hit);
  vec3 dpy = dFdy(hit);
  float hx = dFdx(height);
  float hy = dFdy(height);
  vec3 b = n;
  if (enabled && ddist <= 0.05) {
    vec3 sg = (cross(dpy, n) * hx + cross(n, dpx) * hy) / dot(dpx, cross(dpy, n));
    b = normalize(n - sg);
    // A slope steeper than the surface can carry is halved towards the plain normal.
    if (dot(b, n) < acos(TAU / 8.0)) b = 0.5 * (n + normalize(b - n * dot(b, n)));
    b = normalize(mix(b, n, pow(materialSpaceSpread, 0.6)));
    if (isBad(b)) b = n;
  }
  // A shading normal facing away from the camera is bent back towards it.
  if (dot(b, ray) > 0.0) b = normalize(b - 1.01 * dot(b, ray) * ray);
  if (isBad(b) || abs(length(b) - 1.0) >= 0.1) b = vec3(0.0, 0.0, 1.0);
  return b;
}
