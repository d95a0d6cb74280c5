// ext_dist_box_cheap.glsl — box distance that is exact only on the faces (cheaper to evaluate).
float distBoxCheap(vec3 p, vec3 b) { return maxComp(abs(p) - b); }
