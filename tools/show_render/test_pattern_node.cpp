// test_pattern_node.cpp — the test pattern, drawn with scissored clears so that every pixel is
// exactly the colour written, whatever the rasteriser.
#include "tools/show_render/test_pattern_node.h"

#include <GL/gl.h>

#include <cstring>
#include <new>

#include "engine/dispatch.h"
#include "shell/show_globals.h"

namespace {

void fillRectangle(int x, int y, int width, int height, float r, float g, float b) {
  if (width <= 0 || height <= 0) return;
  glScissor(x, y, width, height);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// One band of bits; band 0 is at the top of the picture.
void drawBits(int band, uint32_t bits) {
  int bandHeight = renderHeight / patternBands;
  int y = renderHeight - (band + 1) * bandHeight;
  for (int cell = 0; cell < patternBitCells; ++cell) {
    int left = cell * renderWidth / patternBitCells;
    int right = (cell + 1) * renderWidth / patternBitCells;
    float value = (bits >> (patternBitCells - 1 - cell)) & 1u ? 1.0f : 0.0f;
    fillRectangle(left, y, right - left, bandHeight, value, value, value);
  }
}

uint32_t bitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

void testPatternColour(int32_t nodeIndex, uint8_t rgb[3]) {
  uint32_t n = static_cast<uint32_t>(nodeIndex) + 1;
  rgb[0] = static_cast<uint8_t>(64 + (n * 67) % 160);
  rgb[1] = static_cast<uint8_t>(64 + (n * 131) % 160);
  rgb[2] = static_cast<uint8_t>(64 + (n * 29) % 160);
}

void TestPatternNode::setup() {
  const DynArray<Node*>& nodes = engine().nodes;
  for (uint32_t i = 0; i < nodes.count; ++i) {
    if (nodes[i] == this) nodeIndex = static_cast<int32_t>(i);
  }
}

void TestPatternNode::drawFrame(float localTime, float showTime) {
  GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
  GLfloat clearColour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  glViewport(0, 0, renderWidth, renderHeight);
  glEnable(GL_SCISSOR_TEST);

  uint8_t rgb[3];
  testPatternColour(nodeIndex, rgb);
  fillRectangle(0, 0, renderWidth, renderHeight, rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
  // The bar crosses the width every 4 beats, so motion shows in a video at a glance.
  float phase = localTime / 4 - static_cast<float>(static_cast<int>(localTime / 4));
  if (phase < 0) phase += 1;
  int barWidth = renderWidth / 32 > 0 ? renderWidth / 32 : 1;
  fillRectangle(static_cast<int>(phase * static_cast<float>(renderWidth - barWidth)), 0, barWidth,
                renderHeight - 3 * (renderHeight / patternBands), 1, 1, 1);
  drawBits(0, bitsOf(showTime));
  drawBits(1, bitsOf(deltaTime));
  drawBits(2, static_cast<uint32_t>(nodeIndex) << 16 | (static_cast<uint32_t>(frameIndex) & 0xFFFFu));

  if (!scissorWasOn) glDisable(GL_SCISSOR_TEST);
  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

Node* makeTestPatternNode(int) { return new (std::nothrow) TestPatternNode; }
