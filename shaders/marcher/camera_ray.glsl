// camera_ray.glsl — the view ray of a pixel: perspective with the 64-frame sub-pixel jitter
// (hammersley64) of every jittered renderer, blended towards an orthographic view.

struct ViewRay {
  vec3 origin;
  vec3 direction;
  float pixelAngle;  // tangent of the angle of one pixel, for termination and normal steps
  vec2 screen;       // the pixel's position with the aspect applied, y from -1 to 1
};

vec3 cameraRight() { return normalize(cross(cameraForward, cameraUp)); }
vec3 cameraTrueUp() { return cross(cameraRight(), normalize(cameraForward)); }

float focalDepth() { return 1.0 / tan(radians(fieldOfView) * 0.5); }

// The ray through screen point p (aspect applied) without jitter.
ViewRay viewRayAt(vec2 p) {
  vec3 forward = normalize(cameraForward);
  vec3 right = cameraRight();
  vec3 up = cameraTrueUp();
  vec3 direction = normalize(mat3(right, up, -forward) * normalize(vec3(p, -focalDepth())));
  float h = 0.5 * tan(radians(fieldOfView) * 0.5) * orthoScale;
  vec3 origin = mix(cameraPosition, cameraPosition + h * p.x * right + h * p.y * up, orthoBlend);
  direction = normalize(mix(direction, forward, clamp01(orthoBlend)));
  float height = 1.0 / pixelSize.y;
  return ViewRay(origin, direction, tan(0.5 * 3.1415 * fieldOfView / 180.0) / height, p);
}

// The pixel's ray for this pass: jittered by up to half a pixel (a quarter in the reflection
// pass, whose pixels are twice as large) except in the cone pre-pass, which must stay centred.
ViewRay pixelRay(vec2 ndc) {
  vec2 p = ndc * vec2(pixelSize.y / pixelSize.x, 1.0);
  if (jitterSwitch > 0.0 && passMode != coneMode) {
    float amount = passMode == reflectionMode ? 0.5 : 1.0;
    p += hammersley64(frameCounter) * pixelSize.y * amount;
  }
  return viewRayAt(p);
}
