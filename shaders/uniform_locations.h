// uniform_locations.h — the uniform locations that mean the same thing in every program that
// declares them; the host sets uniforms only through these names. The stage-text packer gives
// every GLSL text a #define of each (pixelSizeLocation as PIXEL_SIZE_LOCATION), so keep the one
// form 'constexpr int <name>Location = <number>;' per line.
#pragma once

// Show time in beats or node-local time (the setter decides); the roughness being filtered in
// the probe filter.
constexpr int timeLocation = 0;
constexpr int cameraPositionLocation = 1;  // vec3, camera position
constexpr int cameraForwardLocation = 2;   // vec3, camera forward direction
constexpr int cameraUpLocation = 3;        // vec3, camera up direction
// mat4 projection in the raster programs; float vertical field of view in degrees in the
// full-screen ray programs.
constexpr int projectionLocation = 4;
constexpr int rayFieldOfViewLocation = 4;
constexpr int rasterFieldOfViewLocation = 10;   // float, vertical field of view of raster programs
constexpr int previousPositionLocation = 11;    // vec3, last frame's camera position
constexpr int previousForwardLocation = 12;     // vec3, last frame's camera forward direction
constexpr int previousUpLocation = 13;          // vec3, last frame's camera up direction
constexpr int particleStateSizeLocation = 100;  // float, side of the square particle state textures
constexpr int blurLevelLocation = 750;          // int, pyramid level a blur-chain draw writes
constexpr int blurDirectionLocation = 751;      // int, 0 horizontal, 1 vertical
constexpr int frameTimeLocation = 800;          // float, beats since the previous frame (feedback programs)
constexpr int gradingPairsLocation = 900;       // vec2[8] at 900, 910 and 920 of the tone-mapping program
constexpr int tuningLocation = 999;             // vec4, only x is read (mesh relaxation rate)
constexpr int pixelSizeLocation = 1000;         // vec2, (1/width, 1/height) of the target
constexpr int levelLocation = 1001;             // float, level index in level-by-level passes
constexpr int captureSwitchLocation = 1001;     // float, 1 while a ray-march scene renders a probe
constexpr int scaleLocation = 1002;             // float, the pass's scale factor
constexpr int frameIndexLocation = 1013;        // int, main-loop frame counter
constexpr int passIndexLocation = 1023;         // float, pass mode / position in a pipeline
// Where the built-in samplers sit: away from every location the engine sets.
constexpr int samplerLocation = 1020;
