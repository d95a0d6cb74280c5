// camera_view.glsl — the camera of the raster programs and the view matrix they all build the
// same way: rows right, up and backward.
layout(location = CAMERA_POSITION_LOCATION) uniform vec3 cameraPosition = vec3(1.0);
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = CAMERA_UP_LOCATION) uniform vec3 cameraUp = vec3(0.0, 1.0, 0.0);
layout(location = PROJECTION_LOCATION) uniform mat4 projection = mat4(1.0);
layout(location = RASTER_FIELD_OF_VIEW_LOCATION) uniform float fieldOfView = 60.0;  // declared for the bank

// World to eye: GLSL matrices are built by columns, so the rows go in transposed.
mat3 viewMatrix(vec3 forward, vec3 up) {
  vec3 right = normalize(cross(normalize(forward), up));
  return transpose(mat3(right, up, -forward));
}
