// particle_sprites_alt.vert.glsl — program 12's vertex stage: particle gl_VertexID where it is and
// was, with its blur size and brightness; the aperture starts at 2.0 here.
layout(location = SPRITE_APERTURE_LOCATION) uniform float aperture = 2.0;

out SpriteData {
  vec4 clipNow;
  vec4 clipBefore;
  float coc;
  float falloff;
  float distance;
  vec3 colour;
} sprite;

void main() {
  SpriteVertex s = particleVertex(gl_VertexID, aperture);
  sprite.clipNow = s.clipNow;
  sprite.clipBefore = s.clipBefore;
  sprite.coc = s.coc;
  sprite.falloff = s.falloff;
  sprite.distance = s.distance;
  sprite.colour = s.colour;
  gl_Position = s.clipNow;
}
