// pass_pipeline.cpp — building, wiring, sizing and running a chain of passes, and the per-pass
// uniform setters.
#include "passes/pass_pipeline.h"

#include "core/fatal.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "passes/pass_timing.h"
#include "passes/program_pass.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"
#include "shell/show_globals.h"

// Keeps the passes in one array whose index is the position, and wires them by copying texture
// names from earlier outputs into later inputs. The constructor fills position 0 at once, so
// beginFrame and run can index it unchecked. A frame goes through beginFrame, the scene's own
// drawing, then run starting at 1. The uniform setters write into a pass's program, so passes that
// share a program also share the value.
PassPipeline::PassPipeline(int width, int height, const PassDesc& sceneBuffer)
    : width(width), height(height) {
  addProgramPass(sceneBuffer);
}

PassPipeline::~PassPipeline() {
  for (Pass* pass : passes) delete pass;
}

int32_t PassPipeline::addPass(Pass* pass) {
  // Wired before the push, while the last entry is still the predecessor; inputs the pass already
  // holds keep the lower units.
  if (passes.count > 0) pass->addInputsFrom(*passes[passes.count - 1]);
  passes.push(pass);
  return static_cast<int32_t>(passes.count) - 1;
}

int32_t PassPipeline::addProgramPass(const PassDesc& desc) {
  return addPass(new ProgramPass(width, height, desc));
}

Pass* PassPipeline::passAt(int32_t position) {
  if (position < 0 || static_cast<uint32_t>(position) >= passes.count) {
    fatalStop("pass pipeline: position %d asked of a pipeline of %u passes", position, passes.count);
  }
  return passes[static_cast<uint32_t>(position)];
}

void PassPipeline::connect(int32_t from, int32_t to, int k) {
  Pass* source = passAt(from);
  // A source without a target has 0 outputs, so every k stops here, with both positions in the
  // message.
  if (k < 0 || k >= source->outputCount()) {
    fatalStop("pass pipeline: output %d of position %d wired to position %d, which has %d outputs", k, from,
              to, source->outputCount());
  }
  // Appends after the inputs addPass already wired, so replacing those takes a clear first.
  passAt(to)->addInput(*source, k);
}

void PassPipeline::clearPassInputs(int32_t position) { passAt(position)->clearInputs(); }

void PassPipeline::rewire(const PipelineRewire* steps, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (steps[i].clear) {
      clearPassInputs(steps[i].to);
    } else {
      connect(steps[i].from, steps[i].to, steps[i].output);
    }
  }
}

void PassPipeline::updateSize() {
  if (renderWidth == width && renderHeight == height) return;
  for (Pass* pass : passes) pass->resize(renderWidth, renderHeight);
  // Stored last, for the next comparison and as the size of passes that addProgramPass builds
  // later.
  width = renderWidth;
  height = renderHeight;
}

void PassPipeline::beginFrame() {
  updateSize();
  // A profiler times position 0 as what the scene draws into the scene buffer.
  beginPassTiming(this, 0);
  passes[0]->begin();
}

void PassPipeline::run(float time, int32_t first, int32_t last) {
  // Only a first of exactly 1 ends the scene buffer, so a frame may run in pieces: 1 to 3, then 3
  // to 5, ends it once. It must end before position 1 executes, since end rebuilds its mip chain
  // when it is mipmapped.
  if (first == 1) {
    passes[0]->end();
    endPassTiming(this, 0);
  }
  if (first < 1) first = 1;
  if (last > static_cast<int32_t>(passes.count)) last = static_cast<int32_t>(passes.count);
  for (int32_t i = first; i < last; ++i) {
    beginPassTiming(this, i);
    passes[static_cast<uint32_t>(i)]->execute(time, i);
    endPassTiming(this, i);
    // During start-up a frame's first draws compile its programs, seconds on a software
    // renderer: the loading picture is shown again between the passes. Not after the last,
    // which may have drawn into the window the redraw would draw over.
    if (i + 1 < last) loadingKeepAlive();
  }
}

void PassPipeline::setPassProgram(int32_t position, int32_t program) {
  passAt(position)->setProgram(program);
}

void PassPipeline::setPassFloat(int32_t position, int location, float value) {
  int32_t program = passAt(position)->programIndex();
  if (!programHasUniform(program, location)) return;
  useProgram(program);
  gl.glUniform1f(location, value);
}

void PassPipeline::setPassVec2Array(int32_t position, int location, int count, const float* values) {
  int32_t program = passAt(position)->programIndex();
  if (!programHasUniform(program, location)) return;
  useProgram(program);
  // count is in vectors: values holds 2 * count floats.
  gl.glUniform2fv(location, count, values);
}

void PassPipeline::setPassVec3(int32_t position, int location, int count, const float* values) {
  int32_t program = passAt(position)->programIndex();
  if (!programHasUniform(program, location)) return;
  useProgram(program);
  // Reads 3 * count floats, so a single vector takes a count of 1.
  gl.glUniform3fv(location, count, values);
}

void PassPipeline::setPassMat4(int32_t position, int location, const Mat4& matrix) {
  int32_t program = passAt(position)->programIndex();
  if (!programHasUniform(program, location)) return;
  useProgram(program);
  // GL_FALSE: the matrix is uploaded untransposed, so its floats are read column by column.
  gl.glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m);
}
