// bicubic_upsample.frag.glsl — program 17: cubic B-spline resampling of a 1024 x 1024 grid
// in four bilinear reads; bad values show as yellow.
// An explicit location no program uses: the linker could otherwise give the sampler location
// 0, where a program pass sets the time as a float.
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;

in vec2 uv;
layout(location = 0) out vec4 colour;

const vec2 gridSize = vec2(1024.0);

void main() {
  vec2 p = uv * gridSize - 0.5;
  vec2 cell = floor(p);
  vec2 x = p - cell;
  vec2 x2 = x * x;
  vec2 x3 = x2 * x;
  // Weights of the texels at cell - 1, cell, cell + 1 and cell + 2.
  vec2 w0 = (-x3 + 3.0 * x2 - 3.0 * x + 1.0) / 6.0;
  vec2 w1 = (3.0 * x3 - 6.0 * x2 + 4.0) / 6.0;
  vec2 w2 = (-3.0 * x3 + 3.0 * x2 + 3.0 * x + 1.0) / 6.0;
  vec2 w3 = x3 / 6.0;
  // Each pair of texels becomes one bilinear read placed between them by their weights.
  vec2 g0 = w0 + w1;
  vec2 g1 = w2 + w3;
  vec2 t0 = (cell - 0.5 + w1 / g0) / gridSize;
  vec2 t1 = (cell + 1.5 + w3 / g1) / gridSize;
  vec4 c = g0.y * (g0.x * texture(source, vec2(t0.x, t0.y)) + g1.x * texture(source, vec2(t1.x, t0.y))) +
           g1.y * (g0.x * texture(source, vec2(t0.x, t1.y)) + g1.x * texture(source, vec2(t1.x, t1.y)));
  float power = dot(c, c);
  colour = isnan(power) || isinf(power) ? vec4(1.0, 1.0, 0.0, 1.0) : c;
}
