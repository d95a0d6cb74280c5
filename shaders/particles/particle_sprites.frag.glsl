// particle_sprites.frag.glsl — program 9's fragment stage: the streak's hexagonal shape,
// hidden behind the scene, added to the target.
in SpriteShape {
  vec2 centre;  // pixels from the screen centre
  vec4 extents;
  float stillness;
  vec2 across;
  float distance;
  vec3 colour;
  float energy;
  float coc;
} shape;

layout(location = 0) out vec4 colour;

void main() {
  vec2 k = gl_FragCoord.xy - 0.5 / pixelsize - shape.centre;
  colour = spriteColour(gl_FragCoord.xy, k, shape.centre, shape.extents, shape.stillness, shape.across, shape.distance,
                        shape.colour, shape.energy, shape.coc);
  if (colour.a < 0.0) discard;
}
