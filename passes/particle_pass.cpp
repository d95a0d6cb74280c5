// particle_pass.cpp — the particle state targets, the simulation step and the point draw.
#include "passes/particle_pass.h"

#include "core/fatal.h"
#include "core/math.h"
#include "engine/bank_slots.h"
#include "engine/engine.h"
#include "gpu/image_texture.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "passes/camera_uniforms.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

constexpr int stateTextureCount = 3;
constexpr GLenum textLayerUnit = GL_TEXTURE7;
constexpr GLenum inputUnit = GL_TEXTURE3;             // the pass's input 0 for the draw
constexpr GLenum previousPositionUnit = GL_TEXTURE4;  // last step's positions for the draw
constexpr int32_t disabledProgramWord = 65535;

void setIfDeclared(int program, int location, float value) {
  if (programHasUniform(program, location)) gl.glUniform1f(location, value);
}

// A rectangle around the screen centre, as a strip: the quad vertex shader turns the sign of
// each corner into the screen's corner.
const float screenCorners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};

GLuint createCornerBuffer() {
  GLuint buffer = 0;
  gl.glGenBuffers(1, &buffer);
  gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
  gl.glBufferData(GL_ARRAY_BUFFER, sizeof screenCorners, screenCorners, GL_STATIC_DRAW);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  return buffer;
}

void destroyCornerBuffer(GLuint buffer) { gl.glDeleteBuffers(1, &buffer); }

// A vertex stage without attributes places the full-screen triangle by vertex index; one that
// reads attribute 0 (the quad vertex shader of the star field) gets the four corners from the
// buffer, since three vertices without attribute arrays would all sit at the centre.
void drawSimulation(int program, GLuint cornerBuffer) {
  GLint attributes = 0;
  gl.glGetProgramiv(programHandle(program), GL_ACTIVE_ATTRIBUTES, &attributes);
  if (attributes == 0) {
    drawFullScreen();
    return;
  }
  gl.glBindVertexArray(0);
  gl.glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
  gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl.glEnableVertexAttribArray(0);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl.glDisableVertexAttribArray(0);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void unbindUnits(int count) {
  for (int i = 0; i < count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  gl.glActiveTexture(GL_TEXTURE0);
}

}  // namespace

ParticlePass::ParticlePass(int width, int height, const PassDesc& desc)
    : Pass(width, height,
           {.colourCount = desc.colourCount, .mipmapped = desc.mipmapped, .drawOnce = desc.drawOnce}) {
  for (RenderTarget& state : stateTargets) {
    create(state, particleStateSide, particleStateSide, stateTextureCount, true, false);
  }
  drawProgram = programParticleSprites;
  cornerBuffer = createCornerBuffer();
}

ParticlePass::~ParticlePass() {
  for (RenderTarget& state : stateTargets) destroy(state);
  destroyCornerBuffer(cornerBuffer);
}

void ParticlePass::setSimulationProgram(int32_t index) {
  if (index > 0 && index != disabledProgramWord && index >= programCount) {
    fatalStop(
        "particle pass: simulation program %d is not a program (0-%d, or 0 and less, or 65535 for none)",
        index, programCount - 1);
  }
  simulationProgram = index;
}

bool ParticlePass::simulationEnabled() const {
  return simulationProgram > 0 && simulationProgram != disabledProgramWord;
}

void ParticlePass::simulationStep(float time, bool initialise) {
  if (!simulationEnabled()) return;
  RenderTarget swapped = stateTargets[0];
  stateTargets[0] = stateTargets[1];
  stateTargets[1] = swapped;
  bind(stateTargets[1]);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (int i = 0; i < stateTextureCount; ++i)
    bindColour(stateTargets[0], GL_TEXTURE0 + static_cast<GLenum>(i), i);
  bindImageUnit0();

  int program = simulationProgram;
  useProgram(program);
  bindParameters(program);
  setIfDeclared(program, timeLocation, time);
  setIfDeclared(program, particleStateSizeLocation, static_cast<float>(particleStateSide));
  setIfDeclared(program, particleInitialiseLocation, initialise ? 1.0f : 0.0f);
  if (initialise) lastTime = time;
  // 0 in the initialising step.
  setIfDeclared(program, particleStepTimeLocation, time - lastTime);
  gl.glActiveTexture(textLayerUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, engine().textLayerTexture);
  gl.glActiveTexture(GL_TEXTURE0);
  drawSimulation(program, cornerBuffer);

  // Every unit the step bound goes back to no texture.
  gl.glActiveTexture(textLayerUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  unbindUnits(stateTextureCount);
  gl.glUseProgram(0);
  unbind(stateTargets[1]);
  lastTime = time;
}

void ParticlePass::execute(float time, int32_t) {
  float sinceLastStep = time - lastTime;
  if (simulationEnabled()) {
    if (drawOnce && drawn) return;
    drawn = true;
    if (!initialised) {
      simulationStep(time, true);
      initialised = true;
    }
    // In the frame of an initialisation this step sees a time difference of 0.
    simulationStep(time, false);
  }
  begin();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (simulationEnabled()) {
    for (int i = 0; i < stateTextureCount; ++i)
      bindColour(stateTargets[1], GL_TEXTURE0 + static_cast<GLenum>(i), i);
    gl.glActiveTexture(inputUnit);
    glBindTexture(GL_TEXTURE_2D, inputs.count > 0 ? inputs[0] : 0);
    bindColour(stateTargets[0], previousPositionUnit, 0);

    int program = drawProgram;
    useProgram(program);
    setIfDeclared(program, timeLocation, time);
    if (programHasUniform(program, pixelSizeLocation)) {
      Vec2 pixel = pixelSize(static_cast<float>(renderWidth), static_cast<float>(renderHeight));
      gl.glUniform2f(pixelSizeLocation, pixel.x, pixel.y);
    }
    setIfDeclared(program, particleStateSizeLocation, static_cast<float>(particleStateSide));
    bindParameters(program);
    uploadPreviousCamera(program);
    setIfDeclared(program, particleStepTimeLocation, sinceLastStep);
    // 16:9 whatever the render size, as the particle programs expect.
    Mat4 projection = projectionMatrix(sceneAspect);
    if (programHasUniform(program, projectionLocation)) {
      gl.glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, projection.m);
    }
    setIfDeclared(program, rasterFieldOfViewLocation, engine().parameters.current[fieldOfViewSlot]);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    // No vertex arrays: the vertex stage fetches particle k's state by its vertex index.
    glDrawArrays(GL_POINTS, 0, particleCount);
    glDisable(GL_BLEND);
    unbindUnits(5);
    gl.glUseProgram(0);
  }
  end();
}
