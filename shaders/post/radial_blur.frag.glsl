// radial_blur.frag.glsl — program 27: a lens blur along the radius that grows toward the edge
// of the picture, read from coarser mip levels where the taps lie far apart.
// The sampler sits at the sampler location, where no engine call lands.
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = RADIAL_BLUR_STRENGTH_LOCATION) uniform float strength = 0.0;  // 0 leaves the picture as it is
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;  // mipmapped

in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
  vec4 c = texelUnder(source, uv);
  if (strength != 0.0) {
    // Distances in screen heights from the centre; the blur's width and span in pixels.
    vec2 p = (uv - 0.5) * vec2(pixelsize.y / pixelsize.x, 1.0);
    float r = length(p);
    float distorted = r * (1.0 - 12.0 * strength * r * 0.01);
    float sigma = 5.0 * abs(r - distorted) / pixelsize.y;
    vec3 sum = c.rgb;
    if (sigma > 0.0001) {
      float span = 2.5 * sigma;
      float lod = max(0.0, log2(0.1 * sigma));
      // Taps closer together than a texel of the level read add reads, not detail.
      float n = clamp(min(span / pixelsize.y * 0.0005, span / exp2(lod)), 1.0, 40.0);
      vec2 radial = p / r;
      float spacing = span / n;
      sum = vec3(0.0);
      float total = 0.0;
      // Taps at |i| >= n weigh nothing; n = 1, most of the picture at a weak strength, reads
      // the centre alone.
      int last = int(ceil(n)) - 1;
      for (int i = -last; i <= last; ++i) {
        float x = float(i) * spacing;
        vec2 q = uv + radial * x * pixelsize;
        if (any(lessThan(q, vec2(0.0))) || any(greaterThan(q, vec2(1.0)))) continue;
        float w = exp(-x * x / (2.0 * sigma * sigma)) * min(1.0, n - abs(float(i)));
        sum += w * textureLod(source, q, lod).rgb;
        total += w;
      }
      sum /= total;
    }
    c = vec4(sum, 0.0);
  }
  colour = isBad(dot(c, c)) ? vec4(0.0) : c;
}
