// probe_filter.frag.glsl — one face of a prefiltered environment cube: the GGX lobe of a
// roughness gathered from the source cube (mode 0), or a light smoothing of a cube by itself
// (mode 1, the refinement pass).
layout(location = TIME_LOCATION) uniform float filterRoughness = 0.0;
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 faceForward = vec3(0.0, 0.0, -1.0);
layout(location = CAMERA_UP_LOCATION) uniform vec3 faceUp = vec3(0.0, 1.0, 0.0);
// Scales the samples per pixel, so that smaller faces of rougher cubes get more of them.
layout(location = 10) uniform float sampleScale = 1.0;
layout(location = 20) uniform float filterMode = 0.0;
// The face's lower-left pixel in the target: a pass draws every face of a probe into one atlas.
layout(location = 21) uniform vec2 faceCorner = vec2(0.0);
layout(location = PARTICLE_STATE_SIZE_LOCATION) uniform float declaredSide = 256.0;  // declared, not read
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelSize = vec2(1.0 / 512.0);
layout(location = SAMPLER_LOCATION, binding = 0) uniform samplerCube source;
uniform float declaredWeights[256];  // declared without a location, not read

layout(location = 0) out vec4 colour;

// v turned by angle about the unit axis k (Rodrigues' formula).
vec3 rotateAbout(vec3 v, vec3 k, float angle) {
  float c = cos(angle), s = sin(angle);
  return v * c + cross(k, v) * s + k * dot(k, v) * (1.0 - c);
}

// The pixel within the face, wherever in the target the face is drawn: the direction and the
// random sequence depend on it alone.
vec2 facePixel() { return gl_FragCoord.xy - faceCorner; }

float sampleFraction(int i) {
  return fract(100.0 * (0.5 + cellRandom(vec3(facePixel() * 1000.0, float(i)))) * 0.5);
}

// An axis at right angles to d: from cross(y, d), or from x where d lies along y.
vec3 perpendicular(vec3 d) {
  vec3 axis = cross(vec3(0.0, 1.0, 0.0), d);
  if (dot(axis, axis) < 1e-12) axis = cross(vec3(1.0, 0.0, 0.0), d);
  return normalize(axis);
}

vec3 specularLobe(vec3 d) {
  float r = clamp(filterRoughness, 0.1, 0.999);
  int count = int(2000.0 * sampleScale) * (r == 0.1 ? 5 : 1);
  count = max(count, 1);
  float level = 5.0 * pow((r - 0.1) * 0.9, 0.4);
  vec3 start = perpendicular(d);
  // Sums over groups of about sqrt(count) samples keep the float sums short.
  int groups = max(1, int(floor(sqrt(float(count)))));
  int groupSize = (count + groups - 1) / groups;
  vec3 total = vec3(0.0);
  float filled = 0.0;
  for (int g = 0; g < groups; ++g) {
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int j = 0; j < groupSize; ++j) {
      int i = g * groupSize + j;
      if (i >= count) break;
      float u = sampleFraction(i);
      float theta = (r > 0.4 ? sqrt(u) : u) * PI / 2.0;
      vec3 axis = rotateAbout(start, d, float(i) * TAU / float(count));
      float w = cos(theta) * ggxDistribution(cos(theta), r) * (r <= 0.4 ? theta : 1.0);
      sum += w * textureLod(source, rotateAbout(d, axis, theta), level).rgb;
      weights += w;
    }
    if (weights > 0.0) {
      total += sum / weights;
      filled += 1.0;
    }
  }
  return filled > 0.0 ? total / filled : vec3(0.0);
}

vec3 smoothing(vec3 d) {
  float r = clamp(filterRoughness, 0.1, 0.999);
  // 200 samples at the final filter's sample scale, 0.2 x (256 / face size)^2, and in proportion
  // to it otherwise, like the specular mode.
  float faceScale = (256.0 * pixelSize.y) * (256.0 * pixelSize.y);
  int count = max(1, int(1000.0 * sampleScale / faceScale + 0.5));
  vec2 pixel = facePixel();
  vec3 sum = vec3(0.0);
  float weights = 0.0;
  for (int i = 0; i < count; ++i) {
    vec3 random = vec3(cellRandom(vec3(pixel, float(i))), cellRandom(vec3(pixel.yx, float(i) + 0.5)),
                       cellRandom(vec3(float(i), pixel)));
    vec3 axis = cross(random - 0.5, d);
    axis = dot(axis, axis) > 1e-12 ? normalize(axis) : perpendicular(d);
    float u = sampleFraction(i);
    vec3 value = textureLod(source, rotateAbout(d, axis, sqrt(u) * max(0.05, 0.2 * r)), 0.1).rgb;
    float w = exp(-2.5 * u * u) / (1.0 + luminance(value));
    sum += w * value;
    weights += w;
  }
  return sum / weights;
}

void main() {
  vec2 resolution = 1.0 / pixelSize;
  // A 90-degree face: the view plane sits at half the face's height in front of the camera.
  vec3 local = normalize(vec3((facePixel() - 0.5 * resolution) / resolution.y,
                              -0.5 / tan(0.5 * 3.1415 * 90.0 / 180.0)));
  vec3 right = normalize(cross(faceForward, faceUp));
  vec3 d = normalize(mat3(right, faceUp, -faceForward) * local);
  vec3 c = filterMode < 0.5 ? specularLobe(d) : smoothing(d);
  colour = isBad(dot(c, c)) ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(c, 1.0);
}
