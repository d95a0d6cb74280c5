// program_pass.h — ProgramPass: one GPU program run over the whole of its target.
#pragma once

#include <cstdint>

#include "passes/pass.h"

class ProgramPass : public Pass {
 public:
  // With program 0 the scene sets the real one with setProgram before the pass first runs.
  ProgramPass(int width, int height, const PassDesc& desc);

  int32_t programIndex() override;
  void setExtraUniform(int32_t location, float value) override;
  // Draws once over the target with the program's parameter bindings, the standard uniforms it
  // declares (pixel size 1000, scale 1002, frame index 1013, time 0), the extra uniform, the
  // inputs on units 0, 1, 2 …, the two image units, and the position at 1023 when
  // setsPassIndex is set. A draw-once pass that has drawn makes no GL call.
  void execute(float time, int32_t position) override;
  void setProgram(int32_t program) override;
  // The draw itself, with everything above set: one full-screen draw of the program or, with
  // setsPassIndex, of its copy for the position's mode. Kinds that part their pixels between
  // draws replace it.
  virtual void draw(int32_t position);

  int32_t program = 0;
  int32_t extraUniformLocation = -1;  // -1: none
  float extraUniformValue = 0;
};
