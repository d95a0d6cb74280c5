// test_pattern_node.h — the test patterns that stand in for every scene kind: the bit pattern
// that checks the render tool itself (its node, its show time, the frame's delta time and the
// frame counter, in plain blocks that a test reads back exactly), and the chain picture, a fixed
// scene that goes through the whole post chain so that golden frames show a change to any pass.
#pragma once

#include <cstdint>

#include "engine/node.h"
#include "nodes/scene_node.h"

// Which picture the scene nodes draw instead of their own.
enum class TestPattern {
  none,   // the show's own scenes
  bits,   // TestPatternNode
  chain,  // ChainPatternNode
};

// The picture, top to bottom, each band patternBandRows / patternBands of the height:
//   band 0: the 32 bits of the show time (float), most significant bit on the left;
//   band 1: the 32 bits of the delta time of the frame (float);
//   band 2: the node index in the upper 16 cells, the low 16 bits of the frame counter after it;
// one cell per bit, 1/32 of the width, white for 1 and black for 0. Below the bands the node's
// colour, crossed by a white bar that moves across the width every 4 beats of node time.
constexpr int patternBands = 10;  // the height is cut into this many bands; 3 carry bits
constexpr int patternBitCells = 32;

class TestPatternNode : public Node {
 public:
  void setup() override;  // learns its place in the node list
  void drawFrame(float localTime, float showTime) override;

  int32_t nodeIndex = 0;
};

Node* makeTestPatternNode(int typeId);  // a factory for any type id

// The chain picture, in the scene buffer with the distance from the camera in alpha, laid out
// in fractions of the render size (y from the bottom):
//   below groundTop: a ramp from black on the left to orange on the right, at middleDistance;
//   above it, left of the middle: a checkerboard at nearDistance, right: one at farDistance;
//   in each half a dark band from 0.74 to 0.86 with a row of four bright points (pointValue,
//   far above 1) at 0.8 for bloom and glare;
//   a bright square (the spot) near by at 0.45, crossing the width every spotBeats of node time.
// The show supplies the camera, its motion and the focus; the picture itself never changes.
struct ChainPictureLayout {
  float groundTop = 0.2f;
  float nearDistance = 1.5f, middleDistance = 6.0f, farDistance = 24.0f;
  float pointValue = 1000.0f;
  float spotBeats = 8.0f;
};
constexpr ChainPictureLayout chainPicture;

class ChainPatternNode : public SceneNode {
 public:
  void renderScene(float localTime, float showTime, bool capture) override;
};

Node* makeChainPatternNode(int typeId);  // a factory for any type id

// The colour of the node's background, 0-255 per channel.
void testPatternColour(int32_t nodeIndex, uint8_t rgb[3]);
