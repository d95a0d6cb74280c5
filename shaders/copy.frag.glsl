// copy.frag.glsl — program 16: the input as it stands; bad values show as yellow.
layout(binding = 0) uniform sampler2D source;

in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
  vec4 c = texture(source, uv);
  float power = dot(c, c);
  colour = isnan(power) || isinf(power) ? vec4(1.0, 1.0, 0.0, 1.0) : c;
}
