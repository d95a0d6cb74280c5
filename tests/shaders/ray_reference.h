// ray_reference.h — host vectors and ray intersections of spheres and boxes, the references of
// the ray-marcher tests.
#pragma once

#include <cmath>

struct RayVec {
  double x, y, z;
};
inline RayVec operator+(RayVec a, RayVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline RayVec operator-(RayVec a, RayVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline RayVec operator*(RayVec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(RayVec a, RayVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline RayVec cross(RayVec a, RayVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline RayVec normalized(RayVec a) { return a * (1 / std::sqrt(dot(a, a))); }

constexpr double noHit = 1e30;

// First ray distance at which origin + t dir (dir of unit length) enters the sphere, or noHit.
inline double sphereHit(RayVec origin, RayVec dir, RayVec centre, double radius) {
  RayVec oc = origin - centre;
  double b = dot(oc, dir), c = dot(oc, oc) - radius * radius, disc = b * b - c;
  if (disc < 0) return noHit;
  double t = -b - std::sqrt(disc);
  return t >= 0 ? t : noHit;
}

// The same for the box of half extents half.
inline double boxHit(RayVec origin, RayVec dir, RayVec centre, RayVec half) {
  double o[3] = {origin.x - centre.x, origin.y - centre.y, origin.z - centre.z};
  double d[3] = {dir.x, dir.y, dir.z}, h[3] = {half.x, half.y, half.z};
  double near = -noHit, far = noHit;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(d[k]) < 1e-12) {
      if (std::fabs(o[k]) > h[k]) return noHit;
      continue;
    }
    double t0 = (-h[k] - o[k]) / d[k], t1 = (h[k] - o[k]) / d[k];
    near = std::fmax(near, std::fmin(t0, t1));
    far = std::fmin(far, std::fmax(t0, t1));
  }
  return near <= far && near >= 0 ? near : noHit;
}
