// particle_reset.frag.glsl — program 13: every particle holds still, or on reset is scattered
// over a box above the origin with a colour from the same random point.
in vec2 uv;

void main() {
  ivec2 texel = particleTexel();
  vec3 p = texelFetch(statePositions, texel, 0).xyz;
  vec3 v = texelFetch(stateVelocities, texel, 0).xyz;
  vec3 random = vec3(cellRandom(vec3(uv.x, uv.x, uv.y) * 1439.0), cellRandom(vec3(uv.y, uv.x, uv.x) * 131.0),
                     cellRandom(vec3(uv.y, uv.y, uv.x) * 1090.0));
  if (reset > 0.5) {
    p = mod(random * 10.0 - 3.0 + 10.0, 20.0) - 10.0 + vec3(0.0, 20.0, 0.0);
    v = vec3(0.001);
  }
  nextPosition = vec4(p, 1.0);
  nextVelocity = vec4(v, 1.0);
  nextColour = vec4(pow(max(vec3(0.0), random), vec3(12.0)), 1.0);
}
