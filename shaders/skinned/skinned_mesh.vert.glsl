// skinned_mesh.vert.glsl — a triangle mesh with up to four joint influences per vertex, placed
// by its object frame and seen by the camera (or carried with the camera), jittered like the
// ray-marched scenes so the anti-aliasing resolves both alike.
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexNormal;  // all zero: none
layout(location = 2) in vec2 vertexUv;
layout(location = 3) in ivec4 vertexJoints;  // 65536 ends the list early
layout(location = 4) in vec4 vertexWeights;  // 0 ends it too

layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = 5) uniform vec3 objectPosition = vec3(1.0);
layout(location = 6) uniform vec3 objectForward = vec3(0.0, 0.0, -1.0);
layout(location = 7) uniform vec3 objectUp = vec3(0.0, 1.0, 0.0);
layout(location = 9) uniform float cameraAttachment = 0.0;  // above 0.5 the object rides with the camera
layout(location = 107) uniform mat4 model = mat4(1.0);
layout(location = 530) uniform mat4 skeletonRoot = mat4(1.0);
layout(location = 534) uniform mat4 joints[64];
layout(location = 39) uniform float jitterSwitch = 1.0;
layout(location = 40) uniform float declaredForty = 0.0;  // declared, not read
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelSize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = FRAME_INDEX_LOCATION) uniform int frameIndex = 0;

out vec3 skinNormal;
out vec2 skinUv;
out vec3 skinPosition;  // skinned, in the model's space
out vec3 rawPosition;   // as the mesh gives it
out vec3 eyePosition;   // from the camera, in the camera's frame

void main() {
  mat4 skin = mat4(0.0);
  float weights = 0.0;
  for (int k = 0; k < 4; ++k) {
    if (vertexWeights[k] == 0.0 || vertexJoints[k] == 65536) break;
    skin += vertexWeights[k] * joints[clamp(vertexJoints[k], 0, 63)];
    weights += vertexWeights[k];
  }
  skin += mat4(1.0) * (1.0 - weights);
  vec4 p = vec4(vertexPosition, 1.0);
  // Without influences the model matrix alone places the vertex.
  vec3 skinned = weights < 0.01 ? (model * p).xyz : (model * skeletonRoot * skin * inverse(skeletonRoot) * p).xyz;
  if (weights < 0.01) skin = mat4(1.0);

  mat3 view = viewMatrix(cameraForward, cameraUp);
  mat3 object = viewMatrix(objectForward, objectUp);
  vec3 eye = cameraAttachment > 0.5 ? object * (skinned - objectPosition)
                                    : view * (inverse(object) * skinned - objectPosition - cameraPosition);
  gl_Position = projection * vec4(eye, 1.0);
  eyePosition = eye;
  if (jitterSwitch > 0.0) gl_Position.xy += 2.0 * hammersley64(frameIndex) * pixelSize.y * gl_Position.z;

  mat3 deform = mat3(model * skin);
  if (vertexNormal == vec3(0.0)) {
    skinNormal = vec3(0.0, 0.0, 1.0);
  } else if (cameraAttachment > 0.5) {
    skinNormal = normalize(inverse(view) * object * deform * vertexNormal);
  } else {
    skinNormal = normalize(inverse(object) * deform * vertexNormal);
  }
  skinUv = vec2(vertexUv.x, 1.0 - vertexUv.y);
  skinPosition = skinned;
  rawPosition = vertexPosition;
  if (time + declaredForty + fieldOfView < -1e30) skinUv = vec2(0.0);  // keeps the declared uniforms
}
