// environment_probe.h — environment probes: eleven cube maps of a scene seen from one point (the
// capture and ten copies prefiltered for rising roughness), their allocation and binding, and
// the black default probe that lights scenes naming no probe.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/dyn_array.h"
#include "core/math.h"

constexpr int probeCubeCount = 11;  // 0 the capture, i = 1 … 10 prefiltered for roughness i / 10

struct EnvironmentProbe {
  DynArray<GLuint> cubeTextures;  // GL_TEXTURE_CUBE_MAP names, empty until allocated
  DynArray<int32_t> faceSizes;    // face size of each cube map
  float time = 0;                 // show time in beats of the capture
  Vec3 position;                  // capture point in world space
  GLuint captureFramebuffer = 0;  // capturing and clearing cube 0, one face at colour attachment 0
  GLuint filterFramebuffer = 0;   // prefiltering and clearing cubes 1 to 10
};

// The face size of the capture, cube 0: 512 on a GPU. A software renderer (Mesa's llvmpipe)
// compiles its shaders anew for textures whose sides are powers of two, so captures at 512 x 512
// would compile the ray-march program's four passes once more beside the show's own sizes (9 s of
// the processor, 12 to 26 s of a first start measured); 480 is no power of two at any of the
// sizes the pipeline derives from it, and costs the sharpest cube 6 % of its resolution.
constexpr int gpuCaptureFaceSize = 512;
constexpr int softwareCaptureFaceSize = 480;
// gpuCaptureFaceSize or softwareCaptureFaceSize, chosen by the start-up before any probe exists.
extern int captureFaceSize;

float roughnessFor(int cube);  // cube / 10, in float
// captureFaceSize for the capture; 256, 128, 64 or 32 as the roughness passes 0.125, 0.25 and
// 0.55.
int faceSizeFor(int cube);

// Eleven cube maps (GL_RGBA16F faces at their face sizes, clamped, trilinear, mip chains) and
// the two framebuffers, all cleared to opaque black; seamless cube filtering is switched on.
// Nothing happens, and no GL call is made, when the probe already has its cube maps.
void allocateProbe(EnvironmentProbe& probe);
// Parameters and level 0 of the six faces of cubes first … end - 1; each is unbound after.
void allocateCubes(EnvironmentProbe& probe, int first, int end);
// Opaque black on level 0 of every face of cubes first … end - 1, then their mip chains;
// framebuffer 0 is bound afterwards.
void clearCubes(EnvironmentProbe& probe, int first, int end);

// Cube map i on texture unit firstUnit + i for i = 0 … 10; texture unit 0 is selected afterwards.
void bindProbe(const EnvironmentProbe& probe, int firstUnit);

// Creates and allocates the engine's default probe (once): black cube maps that are never
// captured, for the scenes whose probe link names no probe.
void createDefaultProbe();
