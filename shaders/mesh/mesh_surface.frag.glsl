// mesh_surface.frag.glsl — the mesh's flat colour, from the provoking vertex.
flat in vec3 flatColour;
layout(location = 0) out vec4 colour;

void main() {
  vec3 c = 0.3 + 0.9 * flatColour * flatColour;
  colour = vec4(3.0 * c * c, 1.0);
}
