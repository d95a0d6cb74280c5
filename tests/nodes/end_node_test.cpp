// end_node_test.cpp — the end of the show ends the process, except at show time 0.
#include "nodes/end_node.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(EndNode, DrawingAtTimeZeroAsTheWarmUpDoesChangesNothing) {
  EndNode node;
  node.drawFrame(0, 0);
  node.drawFrame(5, -0.0f);
  node.renderScene(0, 0, true);
  SUCCEED();
}

TEST(EndNode, AnyOtherShowTimeEndsTheProcessWithCodeZero) {
  for (float localTime : {0.0f, 3.0f, -7.5f}) {
    EndNode node;
    EXPECT_EXIT(node.drawFrame(localTime, 251), testing::ExitedWithCode(0), "") << localTime;
  }
  EndNode node;
  EXPECT_EXIT(node.drawFrame(0, NAN), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(node.drawFrame(0, -1e-30f), testing::ExitedWithCode(0), "");
}
