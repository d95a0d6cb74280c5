// copy.frag.glsl — program 16: the input as it stands; bad values show as yellow.
// An explicit location no program uses: the linker could otherwise give the sampler location
// 0, where a program pass sets the time as a float.
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D source;

in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
  vec4 c = texture(source, uv);
  float power = dot(c, c);
  colour = isnan(power) || isinf(power) ? vec4(1.0, 1.0, 0.0, 1.0) : c;
}
