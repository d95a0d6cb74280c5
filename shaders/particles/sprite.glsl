// sprite.glsl — what the two particle sprite programs share: the particle state, the camera of
// the previous frame, the depth-of-field and motion settings, and the two halves of a sprite
// (the vertex that places a particle and the fragment colour of its streak).
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = PREVIOUS_POSITION_LOCATION) uniform vec3 previousPosition = vec3(1.0);
layout(location = PREVIOUS_FORWARD_LOCATION) uniform vec3 previousForward = vec3(0.0, 0.0, -1.0);
layout(location = PREVIOUS_UP_LOCATION) uniform vec3 previousUp = vec3(0.0, 1.0, 0.0);
layout(location = PARTICLE_STATE_SIZE_LOCATION) uniform float stateSide = 256.0;
layout(location = PARTICLE_STEP_TIME_LOCATION) uniform float timeStep = 0.0;  // declared for the pass
layout(location = SPRITE_FOCUS_LOCATION) uniform float focus = 2.0;
layout(location = SPRITE_MAX_BLUR_LOCATION) uniform float maxBlur = 1.0;
layout(location = SPRITE_MOTION_LOCATION) uniform float motionAmount = 1.0;
layout(location = SPRITE_TINT_LOCATION) uniform vec3 tint = vec3(1.0);
layout(location = SPRITE_BRIGHTNESS_LOCATION) uniform float brightness = 100.0;
layout(location = 902) uniform float windowSwitch = 0.0;  // above 0.5 particles show through the window
layout(location = 995) uniform vec2 windowHigh = vec2(300.0);
layout(location = 996) uniform vec2 windowLow = vec2(200.0);
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D statePositions;  // xyz, life in w
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D stateVelocities;
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D stateColours;
layout(location = FOURTH_SAMPLER_LOCATION, binding = 3) uniform sampler2D sceneDistance;  // in alpha
layout(location = FIFTH_SAMPLER_LOCATION, binding = 4) uniform sampler2D previousPositions;

struct SpriteVertex {
  vec4 clipNow, clipBefore;  // where the particle is and was, in clip space
  float coc;                 // circle of confusion, pixels
  float falloff;             // brightness lost with depth
  float distance;            // from the camera
  vec3 colour;
};

// Particle i lives at texel (i mod side, i div side) of the state.
ivec2 particleTexel(int i) {
  int side = int(stateSide);
  return ivec2(i % side, i / side);
}

SpriteVertex particleVertex(int index, float aperture) {
  ivec2 texel = particleTexel(index);
  vec3 p = texelFetch(statePositions, texel, 0).xyz;
  vec3 v = texelFetch(stateVelocities, texel, 0).xyz;
  SpriteVertex s;
  s.colour = texelFetch(stateColours, texel, 0).rgb;
  vec3 pBefore = p - v / 25.0 * motionAmount;
  vec3 cameraBefore = cameraPosition + (previousPosition - cameraPosition) * motionAmount;
  vec3 eyeNow = viewMatrix(cameraForward, cameraUp) * (p - cameraPosition);
  vec3 eyeBefore = viewMatrix(previousForward, previousUp) * (pBefore - cameraBefore);
  s.clipNow = projection * vec4(eyeNow, 1.0);
  s.clipBefore = projection * vec4(eyeBefore, 1.0);
  float depth = dot(p - cameraPosition, cameraForward);
  s.distance = length(p - cameraPosition);
  s.coc = min(max(max(abs(depth - focus) / focus * aperture * pixelsize.y * 720.0, 1.5), 2.0), maxBlur);
  s.falloff = 1.0 / (depth * depth + 10.0) / tan(radians(fieldOfView) * 0.5);
  return s;
}

// The hexagon axes of a sprite: 0, 60 and 120 degrees.
const vec2 spriteAxes[3] = vec2[3](vec2(1.0, 0.0), vec2(0.5, 0.8660254), vec2(-0.5, 0.8660254));

// pixel: the fragment's window position; k: the pixel relative to the streak centre; extents:
// half widths along the three axes and across the motion; stillness: 1 for a particle that
// does not move. Alpha -1 outside the sprite.
vec4 spriteColour(vec2 pixel, vec2 k, vec2 centre, vec4 extents, float stillness, vec2 across, float particleDistance,
                  vec3 colour, float energy, float coc) {
  float dist = abs(dot(k, across)) - extents.w;
  for (int j = 0; j < 3; ++j) dist = max(dist, abs(dot(k, spriteAxes[j])) - extents[j]);
  dist += 0.5 * extents.w;
  if (dist > 0.0) return vec4(-1.0);
  float r = coc;
  float c = max(0.0, smoothstep(0.0, 0.3 * r, -dist) * (1.0 - 0.35 * stillness) +
                         0.5 * stillness * smoothstep(0.2 * r, 0.4 * r, -dist));
  vec2 centreUv = centre * pixelsize + 0.5;
  bool inWindow = windowSwitch > 0.5 && all(greaterThanEqual(pixel, windowLow)) &&
                  all(lessThanEqual(pixel, windowHigh));
  if (!inWindow && particleDistance >= texture(sceneDistance, centreUv).a) c = 0.0;
  vec3 result = clamp(c * tint * colour * brightness * energy, vec3(-20000.0), vec3(20000.0));
  if (isBad(dot(result, result))) result = vec3(0.0);
  return vec4(result, 1.0);
}
