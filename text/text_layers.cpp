// text_layers.cpp — rendering the text layers with the outline fonts and uploading them.
#include "text/text_layers.h"

#include <GL/gl.h>

#include <cstdint>

#include "core/fatal.h"
#include "core/memory.h"
#include "data/text_layer_table.h"
#include "engine/engine.h"
#include "gpu/program_table.h"
#include "gpu/render_target.h"
#include "passes/pass.h"
#include "shaders/program_ids.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"
#include "shell/outline_font.h"
#include "text/distance_transform.h"

namespace {

constexpr int drawSize = 5120;    // glyphs are drawn here: 4 pixels per unit
constexpr int filterSize = 2560;  // 2 x reduction, where the distance field is computed

// 1280/12 in single precision: the height of one line's band and one em of the font.
constexpr float lineHeight = 106.666664f;

// The working targets, alive only while buildTextLayers runs.
RenderTarget* drawTarget = nullptr;
RenderTarget* filterTarget = nullptr;
RenderTarget* outputTarget = nullptr;

RenderTarget* createTarget(int size, bool floatFormat) {
  auto* target = new RenderTarget;
  create(*target, size, size, 1, floatFormat, false);
  return target;
}

void destroyTarget(RenderTarget*& target) {
  destroy(*target);
  delete target;
  target = nullptr;
}

// Line i is centred on x = 640 with its baseline 80 units below the top of its band, y down.
void placeLine(int i, float dx, float dy) {
  glLoadIdentity();
  glOrtho(0, 1280, 1280, 0, 0, 1000);
  glTranslatef(640 + dx, static_cast<float>(i) * lineHeight + 80 + dy, -100);
  glScalef(lineHeight, -lineHeight, 100);
}

void drawLine(int i, const char* text) {
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  // Blue: each character's place in its line, under the fill and the outline band alike.
  placeLine(i, 0, 0);
  drawTextIndexed(layerFillFont, text, 0);
  glLineWidth(1.0f);
  glDisable(GL_BLEND);
  // Green: the outlines thickened by one unit in each direction.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      placeLine(i, static_cast<float>(dx), static_cast<float>(dy));
      drawTextIndexed(layerOutlineFont, text, 1);
    }
  // Red: added over the glyphs.
  placeLine(i, 0, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(1, 0, 0);
  drawText(layerFillFont, text, true);
  glColor3f(0, 1, 0);
  glDisable(GL_BLEND);
}

// Draws source into the bound target with program, sampling it linearly.
void reduce(const RenderTarget& source, int program) {
  useProgram(program);
  gl.glActiveTexture(GL_TEXTURE0);
  bindColour(source, GL_TEXTURE0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  drawFullScreen();
}

void setLinearSampling(GLenum target, GLint wrapS, GLint wrapT) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
}

// While filterTarget is bound: reads it back, unbinds it and replaces its colour texture with
// the same image carrying the signed distance in alpha, at full float precision.
void replaceWithDistanceField() {
  size_t count = static_cast<size_t>(filterSize) * filterSize;
  auto* pixels = static_cast<float*>(memTryAlloc(count * 4 * sizeof(float)));
  if (!pixels)
    fatalStop(
        "out of memory: the %d x %d RGBA float image of a text layer's distance field (%zu bytes) "
        "could not be allocated",
        filterSize, filterSize, count * 4 * sizeof(float));
  glReadPixels(0, 0, filterSize, filterSize, GL_RGBA, GL_FLOAT, pixels);
  unbind(*filterTarget);
  writeSignedDistance(pixels, filterSize, filterSize);
  gl.glActiveTexture(GL_TEXTURE0);
  bindColour(*filterTarget, GL_TEXTURE0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, filterSize, filterSize, 0, GL_RGBA, GL_FLOAT, pixels);
  setLinearSampling(GL_TEXTURE_2D, GL_REPEAT, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  memFree(pixels);
}

}  // namespace

void registerTextLayers() {
  for (uint32_t i = 0; i < textLayerTable.count; ++i) addTextLayer(&textLayerTable.entries[i]);
}

void renderTextLayer(const TextLayer* layer, float* destination) {
  if (!drawTarget) fatalStop("text layer: rendered outside buildTextLayers, without its working targets");
  if (!layer || !destination) fatalStop("text layer: no %s to render", layer ? "destination" : "table entry");
  bind(*drawTarget);
  glViewport(0, 0, drawSize, drawSize);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (int i = 0; i < textLayerLineCount; ++i) drawLine(i, layer->lines[i]);
  glFlush();
  unbind(*drawTarget);

  // Each output pixel samples where four source pixels meet: their average.
  bind(*filterTarget);
  reduce(*drawTarget, programCopy);
  if (layer->distanceField & 0xFF)
    replaceWithDistanceField();
  else
    unbind(*filterTarget);

  bind(*outputTarget);
  reduce(*filterTarget, programBicubicUpsample);
  gl.glUseProgram(0);
  glReadPixels(0, 0, textLayerSize, textLayerSize, GL_RGBA, GL_FLOAT, destination);
  unbind(*outputTarget);
}

void buildTextLayers() {
  glFlush();
  glFinish();
  glFlush();
  glFinish();
  int n = textLayerCount();
  if (n == 0) {
    engine().textLayerTexture = 0;
    return;
  }
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  filterTarget = createTarget(filterSize, true);
  drawTarget = createTarget(drawSize, false);
  outputTarget = createTarget(textLayerSize, true);

  uint64_t stagingBytes = static_cast<uint64_t>(n) * textLayerBytes;
  void* staging = stagingBytes <= SIZE_MAX ? memTryAlloc(static_cast<size_t>(stagingBytes)) : nullptr;
  if (!staging)
    fatalStop("out of memory: the staging buffer of %d text layers (%llu bytes) could not be allocated", n,
              static_cast<unsigned long long>(stagingBytes));
  auto* layers = static_cast<float*>(staging);
  for (int k = 0; k < n; ++k) {
    renderTextLayer(textLayer(k), layers + static_cast<size_t>(k) * (textLayerBytes / sizeof(float)));
    loadingFrame();
  }
  destroyTarget(drawTarget);
  destroyTarget(filterTarget);
  destroyTarget(outputTarget);

  glEnable(GL_TEXTURE_2D);
  GLuint& texture = engine().textLayerTexture;
  if (texture != 0) glDeleteTextures(1, &texture);
  glGenTextures(1, &texture);
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
  gl.glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA32F, textLayerSize, textLayerSize, n);
  // Rows bottom to top as read back: line 0 lies near the top of the image (high v).
  gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, textLayerSize, textLayerSize, n, GL_RGBA, GL_FLOAT,
                     staging);
  setLinearSampling(GL_TEXTURE_2D_ARRAY, GL_CLAMP_TO_EDGE, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1, 1, 1);
  memFree(staging);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
