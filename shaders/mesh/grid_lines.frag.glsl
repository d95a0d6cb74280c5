// grid_lines.frag.glsl — the grid's glow: brighter near grid points and the camera, red before
// and green after a crossing, or the field's sign where the edge does not cross. Added on top
// of the mesh, weighted by alpha.
in vec3 linePosition;
in float lineValue;
in float lineParameter;
flat in float crossingAt;
in float lineWeight;
flat in vec3 lineAxis;

layout(location = 0) out vec4 colour;

void main() {
  vec3 g = smoothstep(0.5, 0.0, abs(mod(linePosition + 0.5, 1.0) - 0.5));
  vec3 base = 10.0 * (lineAxis * pow(g, vec3(10.0)) * 3.0 + 0.2) *
              (0.1 + smoothstep(8.0, 0.0, distance(linePosition, cameraPosition)));
  vec3 line;
  if (crossingAt > 1.0) {
    line = clamp01(vec3(-lineValue, lineValue, 0.0));
  } else {
    float d = abs(lineParameter - crossingAt);
    line = (lineParameter < crossingAt ? vec3(10.0, 0.0, 0.0) : vec3(0.0, 10.0, 0.0)) *
           (1.0 + 100.0 * smoothstep(0.3, 0.0, d)) * (1.0 + 2.0 / (0.05 + 30.0 * d));
  }
  vec3 c = crossingAt == 0.0 ? vec3(100.0) : base + 2.0 * line;
  colour = vec4(c * lineWeight, 0.05);
}
