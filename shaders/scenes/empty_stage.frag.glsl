// empty_stage.frag.glsl — program 37: an empty stage, only the floor and the lights, onto which
// raster geometry is drawn into the G-buffer between its passes.
void sceneShapes(vec3 p) {}

MaterialInput floorInput(vec3 p, vec3 n, vec3 v) {
  return materialInput(0, floorColour, p, vec4(floorMetallic, floorRoughness, floorBump, 0.0));
}

// A sun-coloured sphere light kept 10 units from every point towards the sun, the ring and the
// tubes.
vec3 sceneLights(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float r, float F0) {
  return stageLights(p, n, v, D, S, r, F0, 2.0, true);
}
