// motion_blur.frag.glsl — program 26: blurs each pixel along the screen path its scene point
// took since the previous frame's camera, so camera moves smear as a shutter would.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = CAMERA_POSITION_LOCATION) uniform vec3 cameraPosition = vec3(1.0, 1.0, 1.0);
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = CAMERA_UP_LOCATION) uniform vec3 cameraUp = vec3(0.0, 1.0, 0.0);
layout(location = RAY_FIELD_OF_VIEW_LOCATION) uniform float unused4 = 60.0;
layout(location = RASTER_FIELD_OF_VIEW_LOCATION) uniform float fieldOfView = 60.0;
layout(location = PREVIOUS_POSITION_LOCATION) uniform vec3 previousPosition = vec3(1.0, 1.0, 1.0);
layout(location = PREVIOUS_FORWARD_LOCATION) uniform vec3 previousForward = vec3(0.0, 0.0, -1.0);
layout(location = PREVIOUS_UP_LOCATION) uniform vec3 previousUp = vec3(0.0, 1.0, 0.0);
layout(location = MOTION_BLUR_STRENGTH_LOCATION) uniform float strength = 1.0;  // 0 leaves the picture as it is
layout(location = DEBUG_VIEW_LOCATION) uniform float debugView = 0.0;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;  // colour, distance in alpha

in vec2 uv;
layout(location = 0) out vec4 colour;

// Longest blur, in pixels.
const float maxLength = 100.0;

void main() {
  vec2 size = vec2(textureSize(source, 0));
  ivec2 pixel = ivec2(uv * size);
  // The pixel's own texel, read once for the picture and the dilation's centre.
  vec4 centre = texelFetch(source, clamp(pixel, ivec2(0), ivec2(size) - 1), 0);
  vec4 c = centre;
  if (strength != 0.0 && debugView < 1.0) {
    vec3 nearest = nearestDistance(source, pixel, centre.a);
    vec2 at = uv + nearest.xy / size;
    ViewCamera current = ViewCamera(cameraPosition, cameraForward, cameraUp, fieldOfView);
    ViewCamera previous = ViewCamera(previousPosition, previousForward, previousUp, fieldOfView);
    vec2 seen;
    // Half the difference of the two screen positions in -1..1 is their difference in uv.
    vec2 path = previousUv(current, previous, at, nearest.z, size.x / size.y, seen) ? at - seen : vec2(0.0);
    float pixels = length(path * size);
    if (pixels > maxLength) path *= maxLength / pixels;
    vec3 sum = vec3(0.0);
    for (int j = 0; j < 10; ++j) {
      sum += texture(source, mix(uv, uv - path, (1.0 - (0.55 + float(j) / 10.0)) * strength)).rgb;
    }
    // The distance stays the pixel's own, for the depth of field after this.
    c = vec4(sum / 10.0, centre.a);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
