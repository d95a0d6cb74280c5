// occlusion_filter.frag.glsl — program 19: the half-resolution ambient occlusion averaged over
// its 4 x 4 neighbours, each weighted by how close its normal and distance are to the pixel's.
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D occlusion;      // red: AO, half resolution
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D gbufferColour;  // alpha: distance
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D gbufferNormal;

in vec2 uv;
layout(location = 0) out vec4 colour;

// A normal shorter than this marks a pixel without a surface.
const float minimumNormalLength2 = 0.2;

// The G-buffer texel under the top-left of an output pixel: 2p at half resolution.
ivec2 gbufferTexel(ivec2 p) {
  ivec2 size = textureSize(gbufferNormal, 0);
  ivec2 ratio = max(ivec2(round(vec2(size) * pixelsize)), ivec2(1));
  return clamp(p * ratio, ivec2(0), size - 1);
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 centre = gbufferTexel(p);
  vec3 n = texelFetch(gbufferNormal, centre, 0).xyz;
  if (dot(n, n) < minimumNormalLength2) {
    colour = vec4(1.0);
    return;
  }
  float d = max(texelFetch(gbufferColour, centre, 0).a, 1e-6);
  float sum = 0.0;
  float total = 0.0;
  for (int y = -2; y <= 1; ++y) {
    for (int x = -2; x <= 1; ++x) {
      ivec2 q = p + ivec2(x, y);
      ivec2 g = gbufferTexel(q);
      vec3 ni = texelFetch(gbufferNormal, g, 0).xyz;
      if (dot(ni, ni) < minimumNormalLength2) continue;
      float di = texelFetch(gbufferColour, g, 0).a;
      float w = 1.0 / (1.0 + 5.0 * length(n - ni)) / (1.0 + 50.0 * abs(di - d) / d);
      sum += w * texture(occlusion, (vec2(q) + 0.5) * pixelsize).r;
      total += w;
    }
  }
  // The centre always counts, so total is at least 1.
  float ao = sum / total;
  colour = isBad(ao) ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(vec3(ao), 1.0);
}
