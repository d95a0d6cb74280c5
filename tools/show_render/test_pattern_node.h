// test_pattern_node.h — a node kind for checking the render tool itself: a picture made only of
// its node, its show time, the frame's delta time and the frame counter, in plain blocks that a
// test can read back exactly from a picture file.
#pragma once

#include <cstdint>

#include "engine/node.h"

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

// The colour of the node's background, 0-255 per channel.
void testPatternColour(int32_t nodeIndex, uint8_t rgb[3]);
