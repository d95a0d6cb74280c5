// particle_pass.h — ParticlePass: 65 536 particles, one per texel of two 256 x 256 state
// targets that a simulation program advances in turn, drawn as additive points.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "gpu/render_target.h"
#include "passes/pass.h"

constexpr int particleStateSide = 256;  // particle k lives at texel (k mod 256, k div 256)
constexpr int particleCount = particleStateSide * particleStateSide;

class ParticlePass : public Pass {
 public:
  // Full size, no depth whatever desc says, its own programs; the simulation starts disabled.
  ParticlePass(int width, int height, const PassDesc& desc);
  ~ParticlePass() override;

  // The program that advances the state: above 0 and not 65535 enables the simulation; 0 or
  // less (a scene without a link gives -1) and 65535 disable it. Any other value that names no
  // program stops the player with a message.
  void setSimulationProgram(int32_t index);
  bool simulationEnabled() const;

  // With the simulation enabled: one step (two after a fresh start, the first initialising),
  // then every particle drawn as a point with additive blending over a cleared target. Disabled,
  // the target is only cleared. time is the node-local time in beats.
  void execute(float time, int32_t position) override;

  // One simulation step into stateTargets[1] from stateTargets[0], after swapping them.
  void simulationStep(float time, bool initialise);

  // Each 256 x 256 with position and life, velocity and colour; after a step [1] holds the
  // newest state and [0] the one before.
  RenderTarget stateTargets[2];
  float lastTime = 0;        // time of the last simulation step
  bool initialised = false;  // cleared whenever a scene activates the pass
  int32_t simulationProgram = 0;
  int32_t drawProgram = 0;
  // The four screen corners at attribute 0, for a simulation whose vertex stage reads them.
  GLuint cornerBuffer = 0;
};
