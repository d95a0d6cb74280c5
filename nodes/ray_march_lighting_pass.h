// ray_march_lighting_pass.h — the lighting pass of the ray-march pipeline: its surfaces and its
// sky drawn apart, each by a copy of the program without the other's shading, where a depth test
// against the G-buffer lets it.
#pragma once

#include <cstdint>

#include "gpu/render_target.h"
#include "passes/program_pass.h"

class RayMarchLightingPass : public ProgramPass {
 public:
  // gbuffer: the pass whose depth is 1 where the lighting shows the sky and less on surfaces.
  RayMarchLightingPass(int width, int height, const PassDesc& desc, const Pass& gbuffer);
  ~RayMarchLightingPass() override;

  // The surfaces, then the sky, into a framebuffer of the bound one's colour attachments with
  // the G-buffer's depth, with depth writes off and every other GL state as it was. Draws once
  // with the whole program instead where that framebuffer cannot be made: framebuffer 0, an
  // attachment other than a texture, or a viewport beyond the G-buffer.
  void draw(int32_t position) override;

 private:
  // Gives `split` the colour attachments and draw buffers of the bound draw framebuffer, anew
  // each frame (a texture name may have been deleted and made again since), and the G-buffer's
  // depth; false where that framebuffer cannot be made.
  bool mirrorBoundFramebuffer();

  const Pass& gbuffer;
  Framebuffer split;  // created at the first draw
};
