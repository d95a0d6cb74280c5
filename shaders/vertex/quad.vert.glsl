// quad.vert.glsl — QuadVS: any rectangle that straddles the screen centre becomes the screen.
layout(location = 0) in vec4 corner;
layout(location = 0) out vec2 ndc;
layout(location = 1) out vec2 uv;

void main() {
  vec4 s = sign(corner);
  gl_Position = s;
  ndc = s.xy;
  uv = s.xy * 0.5 + 0.5;
}
