// eye_model.glsl — the eye model shared by eye adaptation and tone mapping: cone
// responses of a linear colour and the photoreceptor's saturating response to them.
const mat3 coneResponse = mat3(vec3(17.88, 43.51, 4.119), vec3(3.456, 27.15, 3.867), vec3(0.02996, 0.1843, 1.467));
const vec3 photoSigma = vec3(0.0012, 0.00014, 0.00000055);  // sensitivity per cone type
const vec3 photoKappa = vec3(0.69, 1.4, 5.5);               // half-saturation per cone type

vec3 photoreceptor(vec3 c) {
  vec3 s = photoSigma * c;
  return s / (s + photoKappa);
}
