// star_field.frag.glsl — program 14: stars in every direction around the camera, still or
// streaming past it and respawning ahead once they fall too far behind.
layout(location = CAMERA_POSITION_LOCATION) uniform vec3 cameraPosition = vec3(1.0);
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = 520) uniform float animatedDirections = 0.0;  // above 0.5 the directions drift
layout(location = 521) uniform float flattening = 1.8;          // power on the height of a direction
layout(location = 522) uniform float turn = -10.0;              // radians about the view axis
layout(location = STAR_MOVING_LOCATION) uniform float moving = 0.0;
layout(location = 531) uniform float speed = 0.0;
layout(location = STAR_RANGE_LOCATION) uniform float range = 1000.0;
layout(location = STAR_PREVIOUS_CAMERA_LOCATION) uniform vec3 previousCamera = vec3(1.0);

layout(location = 0) in vec2 ndc;
layout(location = 1) in vec2 uv;

// A random number per particle: the hash of the whole part of x, -0.5..1.5.
float starRandom(float x) { return float(hashInt(int(x))) / 1073741824.0 - 0.5; }

void main() {
  ivec2 texel = particleTexel();
  float f = (float(texel.x + texel.y * int(stateSide)) + 0.5) / 65536.0;
  vec4 state = texelFetch(statePositions, texel, 0);
  vec3 position = state.xyz;
  float life = state.w;
  vec3 velocity = texelFetch(stateVelocities, texel, 0).xyz;

  vec3 b;
  for (int i = 0; i < 3; ++i) {
    float seed = animatedDirections > 0.5 ? f * 1000.0 + time * 0.02 : f * 100000.0 + 1234.0 * float(i * i);
    b[i] = fbm3(vec3(seed));
  }
  b.y = pow(abs(b.y), flattening) * sign(b.y);
  vec2 turned = b.xy;
  ROTATE(turned, turn);
  b = normalize(vec3(turned, b.z));

  if (moving > 0.0) {
    float respawnRadius = range * (1.0 + 0.5 * (0.5 + 0.5 * starRandom(1245.0 * f)));
    if (reset > 0.0) {
      position = cameraPosition + b * range * 2.0 * (0.5 + 0.5 * starRandom(1245.0 * f));
      life = 1.0;
    } else {
      life *= 0.9;
      if (distance(position, cameraPosition) > range * (1.0 + mod(0.5 + 0.5 * starRandom(4531.0 * f), 1.0))) {
        vec3 ahead = b * signNonZero(dot(b, normalize(cameraPosition - previousCamera)));
        position = cameraPosition + ahead * respawnRadius;
        life = 1.0;
      }
      velocity = -cameraForward * speed;
      position += velocity * timeStep;
    }
  } else {
    life = 0.0;
    position = cameraPosition + b * (100.0 + (0.5 + 0.5 * starRandom(12456.0 * f)) * 500.0);
  }

  float sparkle = (0.5 + 0.5 * noise3(vec3(f * 3043530.0 + 2346.0))) * (0.5 + 0.5 * noise3(vec3(f * 30443530.0)));
  vec3 colour = vec3((1.0 - life) * 50000.0 * pow(max(0.0, sparkle), 5.0));
  colour *= smoothstep(1.0, 0.7, distance(cameraPosition, position) / range);
  nextPosition = vec4(position, life);
  nextVelocity = vec4(velocity, 1.0);
  nextColour = vec4(colour, 1.0);
}
