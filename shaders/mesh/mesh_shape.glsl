// mesh_shape.glsl — the shape the compute mesh extracts and the grid it is sampled on, shared
// by the sampling and edge-crossing programs.
layout(location = 300) uniform float shapeRotation = 0.0;     // radians about z
layout(location = 301) uniform vec3 shapeOffset = vec3(0.0);  // shape-space offset

// A sphere of radius 1.5 with dimples around the icosahedral directions.
float dimpled(vec3 c) {
  c = abs(c);
  if (c.x < max(c.y, c.z)) c = c.yzx;
  if (c.x < max(c.y, c.z)) c = c.yzx;
  float b = max(max(dot(c, normalize(vec3(1.0))), dot(c.xz, normalize(vec2(PHI + 1.0, 1.0)))),
                max(dot(c.yx, normalize(vec2(1.0, PHI))), dot(c.xz, normalize(vec2(1.0, PHI)))));
  float l = length(c);
  // The centre has no direction; without the guard it would be 0 / 0 there.
  float along = l > 0.0 ? b / l : 1.0;
  return l - 1.5 - 0.2 * 0.75 * cos(min(sqrt(1.01 - along) * PI / 0.25, PI));
}

// Clipped to the 0.48 box so the outer grid points always lie outside the surface.
float meshShape(vec3 p) {
  float d = distBoxCheap(p, vec3(0.48));
  if (d > 0.0) return d;
  vec3 q = p - shapeOffset;
  ROTATE(q.xy, shapeRotation);
  return dimpled(3.0 * q) / 3.0;
}

// Shape-space position of grid point g (integer coordinates 0-32): the grid spans -0.485..0.485.
vec3 gridPosition(vec3 g) { return (g + 0.5) / float(gridPoints) - 0.5; }
