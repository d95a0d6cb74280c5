// lattice.glsl — the nine-direction lattice of the fluid programs: directions, weights, the
// layout of a cell's nine values and the equilibrium they relax to.
layout(location = 500) uniform float relaxationTime = 1.7;  // tau of the collision
layout(location = 501) uniform int latticeMode = 0;          // which step the program runs
layout(location = 502) uniform float wallKind = 0.0;         // 0 fixed, 1 bounce-back, 2 rescaled
layout(location = 504) uniform float initialField = 0.0;     // which of the four starting fields
layout(location = 505) uniform float latticeUnused = 1.0;    // declared for the bank, not read

layout(std430, binding = 0) buffer LatticeA { float latticeA[]; };
layout(std430, binding = 1) buffer LatticeB { float latticeB[]; };

const ivec2 latticeDirection[9] = ivec2[9](ivec2(0, 0), ivec2(1, 0), ivec2(-1, 0), ivec2(0, 1), ivec2(0, -1),
                                           ivec2(1, 1), ivec2(-1, 1), ivec2(1, -1), ivec2(-1, -1));
const float latticeWeight[9] = float[9](16.0 / 36.0, 4.0 / 36.0, 4.0 / 36.0, 4.0 / 36.0, 4.0 / 36.0, 1.0 / 36.0,
                                        1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0);

// Index of value i of cell (x, y) in a lattice width cells wide.
int latticeIndex(ivec2 cell, int width, int i) { return (cell.y * width + cell.x) * 9 + i; }

float equilibrium(int i, float density, vec2 velocity) {
  float eu = dot(vec2(latticeDirection[i]), velocity);
  return density * latticeWeight[i] * (1.0 + 3.0 * eu + 4.5 * eu * eu - 1.5 * dot(velocity, velocity));
}
