// scene_pipeline.h — the twelve-position pipeline every scene node draws through, built once
// for the whole show so that the passes' histories carry over from one scene to the next.
#pragma once

#include "passes/pass_pipeline.h"

class ParticlePass;

// Positions of the scene pipeline that the scene node addresses by number.
enum ScenePosition : int32_t {
  sceneBufferPosition = 0,
  particlePosition = 1,
  temporalAAPosition = 2,
  motionBlurPosition = 3,
  depthOfFieldPosition = 4,
  depthOfFieldSecondPosition = 5,
  chromaticAberrationPosition = 6,
  radialBlurPosition = 7,
  bloomPyramidPosition = 8,
  eyeAdaptationPosition = 9,
  streakGlarePosition = 10,
  toneMapPosition = 11,
  scenePositionCount = 12,
};

// The particle pass at position 1; null until the scene pipeline exists.
extern ParticlePass* sceneParticlePass;

// Builds the engine's scenePipeline at the render size of this moment, unless it exists.
void buildScenePipeline();
