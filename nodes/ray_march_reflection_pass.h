// ray_march_reflection_pass.h — the reflection pass of the ray-march pipeline: a depth-only draw
// first marks the pixels whose mirror ray it traces, and the tracing copy of the program then
// draws only there, the rest left black.
#pragma once

#include <cstdint>

#include "passes/program_pass.h"

class RayMarchReflectionPass : public ProgramPass {
 public:
  // desc must give the target a depth attachment, which holds the marks.
  RayMarchReflectionPass(int width, int height, const PassDesc& desc);

  // The marks (the copy built for them writes depth only), the target cleared to transparent
  // black, then the copy for the marked pixels where the depth test lets it; every GL state it
  // changes is put back. Without a depth attachment it draws once with the whole copy.
  void draw(int32_t position) override;
};
