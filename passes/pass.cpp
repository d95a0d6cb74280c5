// pass.cpp — construction and sizing of passes, their inputs, begin and end, the full-screen draw.
#include "passes/pass.h"

#include "core/fatal.h"
#include "core/math.h"
#include "shell/gl_functions.h"

namespace {

// The quotient is taken in float and rounded to nearest, ties to even: 720 / 2.5 is 288.
int scaledSize(int size, float scale) { return floatToInt(static_cast<float>(size) / scale); }

// On unit 0, whatever unit the last draw left active, which stays active; leaves nothing bound
// to unit 0.
void bindEveryColourTexture(const RenderTarget& target, void (*afterBind)()) {
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  gl.glActiveTexture(GL_TEXTURE0);
  for (int i = 0; i < target.colourCount; ++i) {
    glBindTexture(GL_TEXTURE_2D, target.colourTextures[i]);
    afterBind();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.glActiveTexture(static_cast<GLenum>(active));
}

void generateMipmap() { gl.glGenerateMipmap(GL_TEXTURE_2D); }

void allocateMipChain() {
  gl.glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

}  // namespace

Pass::Pass(int width, int height, const PassDesc& desc)
    : width(width),
      height(height),
      drawOnce(desc.drawOnce),
      mipmapped(desc.mipmapped),
      scale(desc.scale == 0 ? 1 : desc.scale) {
  if (desc.colourCount > 0) {
    target = new RenderTarget;
    create(*target, scaledSize(width, scale), scaledSize(height, scale), desc.colourCount, true,
           desc.withDepth);
    if (mipmapped) bindEveryColourTexture(*target, allocateMipChain);
  }
}

Pass::~Pass() {
  if (!target) return;
  destroy(*target);
  delete target;
}

int32_t Pass::programIndex() { return 0; }

void Pass::setExtraUniform(int32_t, float) {}

void Pass::execute(float, int32_t) {}

void Pass::setProgram(int32_t) {}

void Pass::resize(int32_t width, int32_t height) {
  this->width = width;
  this->height = height;
  // The free resize of the target, which the member hides.
  if (target) ::resize(*target, scaledSize(width, scale), scaledSize(height, scale));
}

void Pass::begin() {
  if (target) bind(*target);
}

void Pass::end() {
  if (target) {
    unbind(*target);
    // Later passes sample every level of this frame's image; after a resize this also rebuilds
    // the coarser levels at the new size.
    if (mipmapped) bindEveryColourTexture(*target, generateMipmap);
  }
  // The active unit's texture goes too: a pass leaves nothing bound where it drew.
  glBindTexture(GL_TEXTURE_2D, 0);
}

void Pass::addInputsFrom(const Pass& other) {
  for (int i = 0; i < other.outputCount(); ++i) inputs.push(other.output(i));
}

void Pass::addInput(const Pass& other, int i) { inputs.push(other.output(i)); }

void Pass::clearInputs() { inputs.reset(); }

int Pass::outputCount() const { return target ? colourCount(*target) : 0; }

GLuint Pass::output(int i) const {
  if (!target) fatalStop("output %d asked of a pass without colour outputs", i);
  return colourTexture(*target, i);
}

void drawFullScreen() { glDrawArrays(GL_TRIANGLE_STRIP, 0, 3); }
