// program_ids.h — the index of every GPU program by its role, kept beside the stage manifest
// whose rows give the same roles; host code names programs only through these.
#pragma once

enum ProgramId : int {
  programLatticeStream = 0,         // lattice fluid streaming and walls (compute)
  programLatticeCollide = 1,        // lattice fluid collision and dye
  programMeshCrossings = 2,         // mesh edge crossings (compute)
  programCounterTest = 3,           // atomic counter test (compute)
  programMeshTriangles = 4,         // mesh triangles (compute)
  programMeshVertices = 5,          // mesh vertices (compute)
  programMeshField = 6,             // mesh field sampling (compute)
  programProbeFilter = 7,           // environment probe prefilter and smoothing
  programGridLines = 8,             // grid lines of the compute mesh
  programParticleSprites = 9,       // particle sprites
  programMeshSurface = 10,          // compute mesh surface
  programLensGhosts = 11,           // lens ghosts
  programParticleSpritesAlt = 12,   // particle sprites, second look
  programParticleReset = 13,        // particle hold or reset
  programStarField = 14,            // star field particles
  programEyeAdaptation = 15,        // eye adaptation state
  programCopy = 16,                 // plain copy
  programBicubicUpsample = 17,      // bicubic upsample
  programGaussianBlur = 18,         // separable Gaussian blur
  programOcclusionFilter = 19,      // ambient-occlusion filter
  programDepthOfField1 = 20,        // depth of field, first pass
  programDepthOfField2 = 21,        // depth of field, second pass with bloom and overlay
  programChromaticAberration = 22,  // chromatic aberration
  programBloomComposite = 23,       // bloom composite and afterglow
  programBloomChain = 24,           // bloom chain blur
  programToneMap = 25,              // tone mapping and grading
  programMotionBlur = 26,           // camera motion blur
  programRadialBlur = 27,           // radial lens blur
  programReflectionResolve = 28,    // reflection resolve
  programReflectionFilter = 29,     // reflection level filter
  programFireflyFilter = 30,        // firefly suppression
  programOcclusion = 31,            // ambient occlusion
  programStreakGlare2 = 32,         // streak glare, two inputs
  programTemporalAA = 33,           // temporal anti-aliasing
  programSkinnedMesh = 34,          // skinned mesh
  programSpaceScene = 35,           // ray-marched space scene
  programImageLayer = 36,           // image layer
  programEmptyStage = 37,           // ray-marched empty stage
  programMaterialRoom = 38,         // ray-marched material show-room
  programStreakGlare1 = 39,         // streak glare, one input
};
