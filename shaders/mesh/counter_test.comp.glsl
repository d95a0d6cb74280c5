// counter_test.comp.glsl — exercises two atomic counters in one buffer and the lists they index.
layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;

layout(binding = 0, offset = 0) uniform atomic_uint firstCounter;
layout(binding = 0, offset = 20) uniform atomic_uint secondCounter;
layout(std430, binding = 1) buffer CountList { uint countList[]; };
layout(std430, binding = 2) buffer CountPositions { vec4 countPositions[]; };

void main() {
  uint k0 = atomicCounterIncrement(firstCounter);
  uint k1 = atomicCounterIncrement(secondCounter);
  uint slot = min(k0, 10u);
  countList[slot] = slot;
  float a = 0.2 * float(k1);
  vec4 position = vec4(sin(a), cos(a), a, 1.0);
  if (k1 % 3u == 1u) position.xy *= 0.1;
  countPositions[k1] = position;
}
