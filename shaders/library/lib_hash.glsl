// lib_hash.glsl — the integer hash every random function of the library is built on.

// Result in 0..2^31-1. The arithmetic is done on the unsigned bit pattern, which is the
// two's-complement wrap-around of the signed form by definition.
int hashInt(int n) {
  uint u = uint(n);
  u = (u << 13) ^ u;
  return int((u * (u * u * 15731u + 789221u) + 1376312589u) & 0x7fffffffu);
}
