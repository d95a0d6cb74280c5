// ext_dist_cylinder_y.glsl — cylinder along y of radius r and half height h.
float distCylinderY(vec3 p, float r, float h) { return max(length(p.xz) - r, abs(p.y) - h); }
