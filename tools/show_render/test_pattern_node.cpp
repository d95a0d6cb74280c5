// test_pattern_node.cpp — the test patterns, drawn with scissored clears so that every pixel is
// exactly the colour written, whatever the rasteriser; a float target keeps values above 1.
#include "tools/show_render/test_pattern_node.h"

#include <GL/gl.h>

#include <cstring>
#include <new>

#include "engine/dispatch.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

void fillRectangle(int x, int y, int width, int height, float r, float g, float b) {
  if (width <= 0 || height <= 0) return;
  glScissor(x, y, width, height);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The same into the scene buffer's first output only, with the distance in alpha.
void fillScene(int x, int y, int width, int height, float r, float g, float b, float distance) {
  if (width <= 0 || height <= 0) return;
  glScissor(x, y, width, height);
  const GLfloat value[4] = {r, g, b, distance};
  gl.glClearBufferfv(GL_COLOR, 0, value);
}

// Clear colour and scissor as they were before a pattern drew.
struct SavedClearState {
  GLboolean scissorWasOn;
  GLfloat clearColour[4];
};

SavedClearState startPattern() {
  SavedClearState saved{glIsEnabled(GL_SCISSOR_TEST), {}};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, saved.clearColour);
  glViewport(0, 0, renderWidth, renderHeight);
  glEnable(GL_SCISSOR_TEST);
  return saved;
}

void endPattern(const SavedClearState& saved) {
  if (!saved.scissorWasOn) glDisable(GL_SCISSOR_TEST);
  const GLfloat* c = saved.clearColour;
  glClearColor(c[0], c[1], c[2], c[3]);
}

// Where time stands in its period, 0 to 1.
float phaseOf(float time, float period) {
  float phase = time / period - static_cast<float>(static_cast<int>(time / period));
  return phase < 0 ? phase + 1 : phase;
}

// Pixels from a fraction of the width or height.
int across(float fraction) { return static_cast<int>(fraction * static_cast<float>(renderWidth) + 0.5f); }
int up(float fraction) { return static_cast<int>(fraction * static_cast<float>(renderHeight) + 0.5f); }

// A checkerboard of square cells, cell pixels wide, between two colours at one distance.
void drawChecker(int left, int bottom, int right, int top, int cell, const float dark[3],
                 const float light[3], float distance) {
  for (int y = bottom, row = 0; y < top; y += cell, ++row) {
    for (int x = left, column = 0; x < right; x += cell, ++column) {
      const float* c = (row + column) % 2 ? light : dark;
      fillScene(x, y, (x + cell < right ? cell : right - x), (y + cell < top ? cell : top - y), c[0], c[1],
                c[2], distance);
    }
  }
}

// Four bright points on a row from left to right, each a square of size pixels.
void drawPoints(int left, int right, int y, int size, float distance) {
  for (int i = 0; i < 4; ++i) {
    int x = left + (2 * i + 1) * (right - left) / 8 - size / 2;
    fillScene(x, y, size, size, chainPicture.pointValue, chainPicture.pointValue * 0.9f,
              chainPicture.pointValue * 0.8f, distance);
  }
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
  SavedClearState saved = startPattern();

  uint8_t rgb[3];
  testPatternColour(nodeIndex, rgb);
  fillRectangle(0, 0, renderWidth, renderHeight, rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
  // The bar crosses the width every 4 beats, so motion shows in a video at a glance.
  float phase = phaseOf(localTime, 4);
  int barWidth = renderWidth / 32 > 0 ? renderWidth / 32 : 1;
  fillRectangle(static_cast<int>(phase * static_cast<float>(renderWidth - barWidth)), 0, barWidth,
                renderHeight - 3 * (renderHeight / patternBands), 1, 1, 1);
  drawBits(0, bitsOf(showTime));
  drawBits(1, bitsOf(deltaTime));
  drawBits(2, static_cast<uint32_t>(nodeIndex) << 16 | (static_cast<uint32_t>(frameIndex) & 0xFFFFu));

  endPattern(saved);
}

Node* makeTestPatternNode(int) { return new (std::nothrow) TestPatternNode; }

void ChainPatternNode::renderScene(float localTime, float, bool) {
  SavedClearState saved = startPattern();
  // Depth and the scene buffer's second output start empty; the picture fills all of output 0.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);

  int ground = up(chainPicture.groundTop), middle = across(0.5f);
  // The ramp, one column at a time.
  for (int x = 0; x < renderWidth; ++x) {
    float t = (static_cast<float>(x) + 0.5f) / static_cast<float>(renderWidth);
    fillScene(x, 0, 1, ground, t, 0.6f * t, 0.3f * t, chainPicture.middleDistance);
  }
  int cell = up(1.0f / 12) > 1 ? up(1.0f / 12) : 2;
  const float nearDark[3] = {0.02f, 0.03f, 0.06f}, nearLight[3] = {0.35f, 0.45f, 0.7f};
  const float farDark[3] = {0.03f, 0.05f, 0.02f}, farLight[3] = {0.4f, 0.6f, 0.3f};
  drawChecker(0, ground, middle, renderHeight, cell, nearDark, nearLight, chainPicture.nearDistance);
  drawChecker(middle, ground, renderWidth, renderHeight, cell, farDark, farLight, chainPicture.farDistance);
  // The points on a dark band, where their bloom and glare stand out.
  const float band[3] = {0.01f, 0.01f, 0.015f};
  fillScene(0, up(0.74f), middle, up(0.12f), band[0], band[1], band[2], chainPicture.nearDistance);
  fillScene(middle, up(0.74f), renderWidth - middle, up(0.12f), band[0], band[1], band[2],
            chainPicture.farDistance);
  // Wide enough that the anti-aliasing, which filters in a space that squeezes highlights,
  // keeps their middle at full value.
  int point = up(1.0f / 36) > 3 ? up(1.0f / 36) : 3;
  drawPoints(0, middle, up(0.8f) - point / 2, point, chainPicture.nearDistance);
  drawPoints(middle, renderWidth, up(0.8f) - point / 2, point, chainPicture.farDistance);

  float phase = phaseOf(localTime, chainPicture.spotBeats);
  int spot = up(0.1f);
  fillScene(static_cast<int>(phase * static_cast<float>(renderWidth - spot)), up(0.45f), spot, spot, 3.0f,
            2.0f, 1.2f, chainPicture.nearDistance);
  endPattern(saved);
}

Node* makeChainPatternNode(int) { return new (std::nothrow) ChainPatternNode; }
