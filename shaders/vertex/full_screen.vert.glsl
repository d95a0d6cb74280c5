// full_screen.vert.glsl — FullScreenVS: one triangle over the whole viewport from three
// vertices without attributes.
out vec2 ndc;  // -1..1 across the screen
out vec2 uv;   // 0..1 across the screen

void main() {
  // Vertices (-1,-1), (3,-1), (-1,3): the overhang beyond the screen is clipped away.
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  ndc = corner;
  uv = corner * 0.5 + 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}
