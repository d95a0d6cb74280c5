// particle_sprites.geom.glsl — the geometry stage of both sprite programs: one particle in, the
// quad of its motion streak out, or nothing for a dark particle, one behind the camera or one
// that crossed more than a quarter of the screen since the last frame.
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelsize = vec2(1.0 / 1280.0, 1.0 / 720.0);

in SpriteData {
  vec4 clipNow;
  vec4 clipBefore;
  float coc;
  float falloff;
  float distance;
  vec3 colour;
} sprite[];

out SpriteShape {
  vec2 centre;
  vec4 extents;
  float stillness;
  vec2 across;
  float distance;
  vec3 colour;
  float energy;
  float coc;
} shape;

void main() {
  if (length(sprite[0].colour) <= 0.01) return;
  vec4 now = sprite[0].clipNow, before = sprite[0].clipBefore;
  if (!(now.z > 0.0 && before.z > 0.0)) return;
  vec2 a = now.xy / now.w, b = before.xy / before.w;
  vec2 m = a - b;
  if (length(m) > 0.5) return;
  if (length(m) > 0.2) m *= 0.2 / length(m);
  vec2 motion = m / pixelsize;  // twice the streak's length in pixels
  float travel = length(motion);
  vec2 along = travel > 0.0 ? motion / travel : vec2(1.0, 0.0);
  vec2 across = vec2(-along.y, along.x);
  float coc = sprite[0].coc;
  const vec2 axes[3] = vec2[3](vec2(1.0, 0.0), vec2(0.5, 0.8660254), vec2(-0.5, 0.8660254));
  vec4 extents = vec4(abs(dot(motion, axes[0])) * 0.25 + 2.0 * coc, abs(dot(motion, axes[1])) * 0.25 + 2.0 * coc,
                      abs(dot(motion, axes[2])) * 0.25 + 2.0 * coc, 2.0 * coc);
  vec2 centre = (a - 0.5 * m) * 0.5 / pixelsize;
  // Two blur widths beyond each end and side, in clip units.
  vec2 widen = 2.0 * coc * 2.0 * pixelsize;
  vec2 ends[2] = vec2[2](a - m, a);
  for (int corner = 0; corner < 4; ++corner) {
    float endSign = corner < 2 ? -1.0 : 1.0;
    float sideSign = (corner & 1) == 0 ? -1.0 : 1.0;
    vec2 p = ends[corner / 2] + (endSign * along + sideSign * across) * widen;
    shape.centre = centre;
    shape.extents = extents;
    shape.stillness = 1.0 - smoothstep(0.0, 1.4 * coc, travel);
    shape.across = across;
    shape.distance = sprite[0].distance;
    shape.colour = sprite[0].colour;
    shape.energy = sprite[0].falloff / (3.3 * coc * coc + coc * travel);
    shape.coc = coc;
    gl_Position = vec4(p, 0.0, 1.0);
    EmitVertex();
  }
  EndPrimitive();
}
