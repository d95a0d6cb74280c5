// image_layer.frag.glsl — program 36: a flat picture written into the G-buffer as a glowing
// backdrop 10 units away, for the lighting pass of a scene program to show.
layout(location = TIME_LOCATION) uniform float time = 0.0;  // declared for the host, not read
layout(location = 500) uniform float colourMode = 0.0;
layout(location = 501) uniform float backdropFactor = 1.0;  // on output 0
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelSize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = PASS_INDEX_LOCATION) uniform float brightening = 0.0;  // above 10 lifts the colour towards white
layout(location = SAMPLER_LOCATION, binding = 31) uniform sampler2D layerImage;
layout(location = SECOND_SAMPLER_LOCATION, binding = 0, rgba16f) uniform image2D image0;  // declared, not used

in vec2 ndc;
in vec2 uv;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
layout(location = 2) out vec4 out2;
layout(location = 3) out vec4 out3;

void main() {
  vec4 picture = texture(layerImage, uv);
  float a = picture.a;
  vec3 b = vec3(clamp(brightening - 10.0, 0.0, 1.0));
  if (colourMode == 0.0) {
    b += picture.rgb;
  } else if (colourMode == 1.0) {
    b += vec3(a * a * a) + vec3(0.3, 0.4, 0.0) * a * a + vec3(0.3, 0.0, 0.0) * a;
  } else if (colourMode == 2.0) {
    b += picture.rgb + vec3(a * a * a) + vec3(0.3, 0.4, 0.0) * a * a + vec3(0.3, 0.0, 0.0) * a;
  } else {
    b += vec3(a);
  }
  out0 = backdropFactor * vec4(b, 10.0);
  out1 = vec4(0.0, 0.0, 1.0, 0.0);
  out2 = vec4(b, 1.0);
  out3 = vec4(0.0);
  if (isBad(out0)) out0 = vec4(0.0);
  if (isBad(out2)) out2 = vec4(0.0);
}
