// ambient_occlusion.frag.glsl — program 31: ambient occlusion at half resolution from the
// G-buffer, the horizon found along a few screen directions per pixel in a 4 x 4 interleaved
// pattern that the occlusion filter then smooths.
layout(location = TIME_LOCATION) uniform float time = 0.0;  // declared, not read
layout(location = CAMERA_POSITION_LOCATION) uniform vec3 cameraPosition = vec3(1.0);
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = CAMERA_UP_LOCATION) uniform vec3 cameraUp = vec3(0.0, 1.0, 0.0);
layout(location = RAY_FIELD_OF_VIEW_LOCATION) uniform float fieldOfView = 60.0;  // vertical, degrees
layout(location = OCCLUSION_PROJECTION_LOCATION) uniform mat4 projection;  // declared, not read
layout(location = 11) uniform float radius = 0.1;       // world units, or pixels with the switch
layout(location = 12) uniform float radiusInPixels = 0.0;
layout(location = 14) uniform float steps = 11.0;
layout(location = 15) uniform float far = 1000.0;
layout(location = 17) uniform float directions = 7.0;
layout(location = 18) uniform float orthoBlend = 0.0;
layout(location = 19) uniform float orthoScale = 100.0;
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize;  // of this half-resolution target
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D gbufferColour;  // alpha: distance
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D gbufferNormal;

in vec2 uv;
layout(location = 0) out vec4 colour;

// Bank values drive the loops; these keep a wild value from stalling the GPU.
const int maximumSteps = 64;
const int maximumDirections = 32;

vec2 gbufferSize;

// The camera ray through a point of the screen, cast as the deferred marcher casts it.
struct PixelRay {
  vec3 origin;
  vec3 direction;  // unit length
};

// screen is the clip-space position with the aspect applied: x in -aspect..aspect, y in -1..1.
// orthoBlend 0 is the perspective camera, 1 the orthographic one, orthoScale its view height.
PixelRay pixelRay(vec2 screen, vec3 camera, vec3 forward, vec3 up, float fovDegrees, float orthoBlend,
                  float orthoScale) {
  vec3 right = cross(forward, up);
  float tanHalf = tan(radians(fovDegrees) * 0.5);
  vec3 perspective = normalize(mat3(right, up, -forward) * normalize(vec3(screen, -1.0 / tanHalf)));
  float h = 0.5 * tanHalf * orthoScale;
  vec3 orthoOrigin = camera + h * screen.x * right + h * screen.y * up;
  return PixelRay(mix(camera, orthoOrigin, orthoBlend), normalize(mix(perspective, forward, clamp01(orthoBlend))));
}

// The surface point seen through a G-buffer position given in its pixels.
vec3 surfacePoint(vec2 gbufferPixel, float distance) {
  vec2 screen = (gbufferPixel / gbufferSize * 2.0 - 1.0) * vec2(gbufferSize.x / gbufferSize.y, 1.0);
  PixelRay ray = pixelRay(screen, cameraPosition, cameraForward, cameraUp, fieldOfView, orthoBlend, orthoScale);
  return ray.origin + ray.direction * distance;
}

void main() {
  gbufferSize = vec2(textureSize(gbufferColour, 0));
  vec2 toGbuffer = gbufferSize * pixelsize;  // G-buffer pixels per pixel of this target
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 q = pixel % 4 + 400;
  float alpha = float(((3 * q.x) ^ q.y) + q.x * q.y) * 10.0;
  ivec2 subSample = ivec2((q.x ^ q.y) % 2, (q.x ^ (q.y + 1)) % 2);
  ivec2 centreTexel = clamp(ivec2(floor(vec2(pixel) * toGbuffer)) + subSample, ivec2(0), ivec2(gbufferSize) - 1);
  vec2 centrePixel = vec2(centreTexel) + 0.5;  // in G-buffer pixels

  float distance = texelFetch(gbufferColour, centreTexel, 0).a;
  vec3 n = texelFetch(gbufferNormal, centreTexel, 0).xyz;
  if (!(distance < 0.999 * far) || dot(n, n) < 0.2) {
    colour = vec4(1.0);  // nothing to occlude: sky, or no surface
    return;
  }
  n = normalize(n);
  vec3 centre = surfacePoint(centrePixel, distance);

  float pixelAngle = tan(0.5 * 3.1415 * fieldOfView / 180.0) * pixelsize.y;
  float stepCount = max(steps, 0.0);
  float r = radiusInPixels != 0.0 ? radius : radius / (pixelAngle * distance);
  r = max(r, 2.0 * stepCount);
  float stepTotal = min(stepCount, r / 2.0);
  float m = max(directions, 1.0);
  float o = fract(alpha / 27400.23);

  float occluded = 0.0;
  float weights = 0.0;
  for (int k = 0; k < maximumDirections && float(k) < m; ++k) {
    float angle = alpha + float(k) * TAU / m;
    vec2 direction = vec2(cos(angle), sin(angle));
    // How far the radius reaches at the centre's own distance sets the falloff.
    float reach = length(surfacePoint(centrePixel + direction * r * toGbuffer, distance) - centre);
    float horizon = 0.0;
    float falloffMax = 0.0;
    for (int j = 0; j < maximumSteps && float(j) < stepTotal; ++j) {
      float t = 1.5 + (float(j) + o) * (float(j) + o) / ((stepTotal + 1.0) * (stepTotal + 1.0)) * r;
      float lod = clamp(float(findMSB(int(t))) - 4.0, 0.0, 3.0);
      vec2 samplePixel = centrePixel + direction * t * toGbuffer;
      // Beyond the screen there is nothing known. Read through the G-buffer's mirrored wrap, the
      // texels there would stand for surfaces at places nobody drew: an open floor would come out
      // occluded along the screen's edges.
      if (any(lessThan(samplePixel, vec2(0.0))) || any(greaterThan(samplePixel, gbufferSize))) break;
      float sampleDistance = textureLod(gbufferColour, samplePixel / gbufferSize, lod).a;
      vec3 v = surfacePoint(samplePixel, sampleDistance) - centre;
      float len = length(v);
      if (!(len > 0.0)) continue;
      float f = clamp01(1.0 - (len / reach) * (len / reach));
      float contribution = clamp01(dot(n, v / len) * 4.0 / TAU * 1.2 - 0.2) * f;
      horizon = max(horizon, contribution);
      falloffMax = max(falloffMax, f);
    }
    occluded += horizon * (falloffMax + 0.3);
    weights += falloffMax + 0.3;
  }
  float ao = clamp01(1.0 - 1.2 * occluded / (0.9 + weights));
  colour = isBad(ao) ? vec4(1.0) : vec4(ao, ao, ao, 1.0);
}
