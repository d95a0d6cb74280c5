// skinned_mesh.geom.glsl — hands each triangle on with its face normal where the mesh asks for
// faceted shading, and each corner's position from the camera for the G-buffer distance.
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

layout(location = 105) uniform float surfaceMode = 0.0;  // below 0: faceted

in vec3 skinNormal[];
in vec2 skinUv[];
in vec3 skinPosition[];
in vec3 rawPosition[];
in vec3 eyePosition[];

out vec3 surfaceNormal;
out vec2 surfaceUv;
out vec3 surfacePosition;
out vec3 surfaceRaw;
out vec3 surfaceEye;

void main() {
  vec3 face = normalize(cross(skinPosition[1] - skinPosition[0], skinPosition[2] - skinPosition[0]));
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position;
    surfaceNormal = surfaceMode < 0.0 ? face : skinNormal[i];
    surfaceUv = skinUv[i];
    surfacePosition = skinPosition[i];
    surfaceRaw = rawPosition[i];
    surfaceEye = eyePosition[i];
    EmitVertex();
  }
  EndPrimitive();
}
