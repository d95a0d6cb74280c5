// pending.vert.glsl — stands in for a vertex stage not written yet: every vertex lands outside
// the view volume, so nothing is drawn.
void main() { gl_Position = vec4(2.0, 2.0, 2.0, 1.0); }
