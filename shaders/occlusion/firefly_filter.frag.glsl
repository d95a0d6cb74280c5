// firefly_filter.frag.glsl — program 30: single bright pixels of the reflection image pulled
// down to the level of their diagonal neighbours.
layout(location = TIME_LOCATION) uniform float time = 0.0;  // declared, not read
layout(location = 10) uniform float mode = 1.0;  // below 1: copy; 2 and 3 leave out the brightest
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;  // alpha: reflection distance
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D secondSource;  // declared, not read

in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
  vec4 centre = texture(source, uv);
  if (mode < 1.0) {
    colour = centre;
    return;
  }
  ivec2 size = textureSize(source, 0);
  ivec2 p = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
  vec3 neighbours[4];
  int largest = 0;
  int second = -1;
  for (int i = 0; i < 4; ++i) {
    ivec2 offset = ivec2((i & 1) == 0 ? -1 : 1, (i & 2) == 0 ? -1 : 1);
    neighbours[i] = texelFetch(source, clamp(p + offset, ivec2(0), size - 1), 0).rgb;
    if (i == 0) continue;
    if (maxComp(neighbours[i]) > maxComp(neighbours[largest])) {
      second = largest;
      largest = i;
    } else if (second < 0 || maxComp(neighbours[i]) > maxComp(neighbours[second])) {
      second = i;
    }
  }
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = 0; i < 4; ++i) {
    if (mode >= 2.0 && i == largest) continue;
    if (mode >= 3.0 && i == second) continue;
    // Dark neighbours count more, so one bright neighbour cannot lift the mean.
    float w = 1.0 / (1.0 + luminance(neighbours[i]));
    sum += w * neighbours[i];
    total += w;
  }
  vec3 c = centre.rgb;
  if (mode >= 3.0) c = min(c, vec3(2.0 * maxComp(neighbours[second])));
  c = min(c, sum / total);
  // Only the colour is filtered: alpha carries the reflection distance, which the pyramid
  // and the resolve read as it was marched.
  vec4 result = vec4(c, centre.a);
  colour = isBad(dot(result, result)) ? vec4(0.0) : result;
}
