// lib_polyhedra.glsl — the face directions of the regular solids and their distance functions.
const vec3 POLY_DIRS[19] = vec3[19](
    normalize(vec3(1.0, 0.0, 0.0)),
    normalize(vec3(0.0, 1.0, 0.0)),
    normalize(vec3(0.0, 0.0, 1.0)),
    normalize(vec3(1.0, 1.0, 1.0)),
    normalize(vec3(-1.0, 1.0, 1.0)),
    normalize(vec3(1.0, -1.0, 1.0)),
    normalize(vec3(1.0, 1.0, -1.0)),
    normalize(vec3(0.0, 1.0, PHI + 1.0)),
    normalize(vec3(0.0, -1.0, PHI + 1.0)),
    normalize(vec3(PHI + 1.0, 0.0, 1.0)),
    normalize(vec3(-PHI - 1.0, 0.0, 1.0)),
    normalize(vec3(1.0, PHI + 1.0, 0.0)),
    normalize(vec3(-1.0, PHI + 1.0, 0.0)),
    normalize(vec3(0.0, PHI, 1.0)),
    normalize(vec3(0.0, -PHI, 1.0)),
    normalize(vec3(1.0, 0.0, PHI)),
    normalize(vec3(-1.0, 0.0, PHI)),
    normalize(vec3(PHI, 1.0, 0.0)),
    normalize(vec3(-PHI, 1.0, 0.0)));

// Intersection of the slabs |dot(p, dir i)| <= r for i = first..last.
float distPoly(vec3 p, float r, int first, int last) {
  float d = 0.0;
  for (int i = first; i <= last; ++i) d = max(d, abs(dot(p, POLY_DIRS[i])));
  return d - r;
}

// The same with the slabs blended by an e-norm: larger e gives sharper edges.
float distPolyRounded(vec3 p, float r, float e, int first, int last) {
  float d = 0.0;
  for (int i = first; i <= last; ++i) d += pow(abs(dot(p, POLY_DIRS[i])), e);
  return pow(d, 1.0 / e) - r;
}

float distOctahedron(vec3 p, float r) { return distPoly(p, r, 3, 6); }
float distOctahedron(vec3 p, float r, float e) { return distPolyRounded(p, r, e, 3, 6); }
float distDodecahedron(vec3 p, float r) { return distPoly(p, r, 13, 18); }
float distDodecahedron(vec3 p, float r, float e) { return distPolyRounded(p, r, e, 13, 18); }
float distIcosahedron(vec3 p, float r) { return distPoly(p, r, 3, 12); }
float distIcosahedron(vec3 p, float r, float e) { return distPolyRounded(p, r, e, 3, 12); }
float distTruncOctahedron(vec3 p, float r) { return distPoly(p, r, 0, 6); }
float distTruncOctahedron(vec3 p, float r, float e) { return distPolyRounded(p, r, e, 0, 6); }
float distTruncIcosahedron(vec3 p, float r) { return distPoly(p, r, 3, 18); }
float distTruncIcosahedron(vec3 p, float r, float e) { return distPolyRounded(p, r, e, 3, 18); }
