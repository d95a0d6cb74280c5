// lib_domain.glsl — domain operators that fold a coordinate in place and return the cell.

// Repeats space along one axis every size units, centred on 0; returns the cell index.
float repeat1(inout float x, float size) {
  float halfSize = size * 0.5;
  float cell = floor((x + halfSize) / size);
  x = mod(x + halfSize, size) - halfSize;
  return cell;
}

// Mirrors at 0 and moves the mirrored half out by d; returns the side (-1, 0 or 1) it came from.
float mirror1(inout float x, float d) {
  float s = sign(x);
  x = abs(x) - d;
  return s;
}
