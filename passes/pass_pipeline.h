// pass_pipeline.h — PassPipeline: the ordered chain of passes a scene runs once per frame, whose
// position 0 is the buffer the scene draws into.
#pragma once

#include <cstdint>

#include "core/dyn_array.h"
#include "core/math.h"
#include "passes/pass.h"

// One step of rewiring a pipeline after its passes exist: clear a position's inputs, or connect
// output `output` of position `from` as the next input of position `to`.
struct PipelineRewire {
  bool clear = false;
  int32_t from = 0, to = 0;
  int output = 0;
};

constexpr PipelineRewire clearStep(int32_t position) { return {.clear = true, .to = position}; }
constexpr PipelineRewire connectStep(int32_t from, int32_t to, int output) {
  return {.from = from, .to = to, .output = output};
}

struct PassPipeline {
  // Position 0 is a ProgramPass built from sceneBuffer (the show's give it depth and no
  // program): the scene draws into its target between beginFrame and run, and its program
  // never runs.
  PassPipeline(int width, int height, const PassDesc& sceneBuffer);
  // The show never destroys a pipeline; tests give back the passes and their GL objects.
  ~PassPipeline();

  PassPipeline(const PassPipeline&) = delete;
  PassPipeline& operator=(const PassPipeline&) = delete;

  // Appends the pass (the pipeline owns it from here on), feeding it every output of the pass
  // before it; returns its position.
  int32_t addPass(Pass* pass);
  // A ProgramPass at the pipeline's stored size; returns its position. With program 0 the scene
  // sets the program with setPassProgram before the pass runs.
  int32_t addProgramPass(const PassDesc& desc);

  void connect(int32_t from, int32_t to, int k);  // output k of from becomes the next input of to
  void clearPassInputs(int32_t position);
  // Applies the steps in order.
  void rewire(const PipelineRewire* steps, uint32_t count);
  Pass* passAt(int32_t position);

  // Resizes every pass, in chain order, when the render size differs from the one last seen;
  // otherwise makes no call at all.
  void updateSize();
  // updateSize, then binds the scene buffer.
  void beginFrame();
  // With first 1 the scene buffer is ended first (restoring the framebuffer and viewport of
  // beginFrame); a first below 1 counts as 1 without ending it. Executes positions first to
  // last - 1, last capped at the number of passes, with a loadingKeepAlive between each two.
  void run(float time, int32_t first, int32_t last);

  void setPassProgram(int32_t position, int32_t program);
  // Each makes the pass's program current and sets the uniform, only when that program declares
  // the location; otherwise nothing changes, not even the current program.
  void setPassFloat(int32_t position, int location, float value);
  void setPassVec2Array(int32_t position, int location, int count, const float* values);
  void setPassVec3(int32_t position, int location, int count, const float* values);
  void setPassMat4(int32_t position, int location, const Mat4& matrix);

  int32_t width = 0, height = 0;  // the render size last seen
  DynArray<Pass*> passes;         // owned; position 0 is the scene buffer
};
