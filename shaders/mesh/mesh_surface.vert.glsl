// mesh_surface.vert.glsl — the extracted mesh seen from the camera, with a flat noise colour.
layout(location = 0) in vec4 meshPosition;  // grid units

flat out vec3 flatColour;

void main() {
  vec3 p = meshPosition.xyz;
  gl_Position = projection * vec4(viewMatrix(cameraForward, cameraUp) * (p - cameraPosition), 1.0);
  vec3 k = 0.5 + 0.5 * vec3(fbm3(4.11 * p), fbm3(5.71 * p - 10.0), fbm3(3.81 * p + 102.0));
  flatColour = pow(k, vec3(2.2));
  if (fieldOfView < -1e30) flatColour = vec3(0.0);  // keeps the declared uniform active
}
