// reprojection.glsl — the camera's pixel rays and where a pixel's scene point was seen in
// the previous frame, shared by motion blur and anti-aliasing. Distances are along the view
// ray, as the scene writes them; the rays are those of the ray-marched scenes.

struct ViewCamera {
  vec3 position;
  vec3 forward;
  vec3 up;
  float fov;  // vertical, degrees
};

// Direction of the view ray through a screen point p = ndc * (aspect, 1).
vec3 pixelRay(ViewCamera camera, vec2 p) {
  vec3 right = normalize(cross(camera.forward, camera.up));
  vec3 up = cross(right, camera.forward);
  float depth = -1.0 / tan(radians(camera.fov) * 0.5);
  return normalize(mat3(right, up, -camera.forward) * normalize(vec3(p, depth)));
}

// Screen point of a world point seen by the camera; false when the point is not in front of it.
bool projectToScreen(ViewCamera camera, vec3 point, out vec2 p) {
  vec3 right = normalize(cross(camera.forward, camera.up));
  vec3 up = cross(right, camera.forward);
  vec3 v = point - camera.position;
  float z = dot(v, camera.forward);
  p = vec2(0.0);
  if (!(z > 1e-6)) return false;
  p = vec2(dot(v, right), dot(v, up)) / (z * tan(radians(camera.fov) * 0.5));
  return true;
}

// The nearest distance among a pixel and its four diagonal neighbours two pixels away, so that
// the motion of a near edge covers its outline: xy is where it was found (pixels), z the distance.
// The pixel's own distance is given by a caller that has read it already.
vec3 nearestDistance(sampler2D image, ivec2 pixel, float centreDistance) {
  ivec2 last = textureSize(image, 0) - 1;
  vec3 nearest = vec3(0.0, 0.0, centreDistance);
  const ivec2 offsets[4] = ivec2[4](ivec2(-2, -2), ivec2(2, -2), ivec2(-2, 2), ivec2(2, 2));
  for (int i = 0; i < 4; ++i) {
    float d = texelFetch(image, clamp(pixel + offsets[i], ivec2(0), last), 0).a;
    if (d < nearest.z) nearest = vec3(vec2(offsets[i]), d);
  }
  return nearest;
}

vec3 nearestDistance(sampler2D image, ivec2 pixel) {
  ivec2 last = textureSize(image, 0) - 1;
  return nearestDistance(image, pixel, texelFetch(image, clamp(pixel, ivec2(0), last), 0).a);
}

// Where (uv) the previous camera saw the scene point at distance d on the current camera's
// ray through uv; false when that point was behind the previous camera.
bool previousUv(ViewCamera current, ViewCamera previous, vec2 uv, float d, float aspect, out vec2 seen) {
  vec2 aspectScale = vec2(aspect, 1.0);
  vec3 point = current.position + pixelRay(current, (uv * 2.0 - 1.0) * aspectScale) * d;
  vec2 p;
  bool inFront = projectToScreen(previous, point, p);
  seen = p / aspectScale * 0.5 + 0.5;
  return inFront;
}
