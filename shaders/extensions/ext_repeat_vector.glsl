// ext_repeat_vector.glsl — repeat1 in two and three dimensions, one size per axis.
vec2 repeat2(inout vec2 p, vec2 size) {
  vec2 cell;
  cell.x = repeat1(p.x, size.x);
  cell.y = repeat1(p.y, size.y);
  return cell;
}

vec3 repeat3(inout vec3 p, vec3 size) {
  vec3 cell;
  cell.x = repeat1(p.x, size.x);
  cell.y = repeat1(p.y, size.y);
  cell.z = repeat1(p.z, size.z);
  return cell;
}
