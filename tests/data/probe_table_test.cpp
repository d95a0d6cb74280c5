// probe_table_test.cpp — the built-in probe placements, row by row.
#include "data/probe_table.h"

#include <gtest/gtest.h>

namespace {

// The float comparisons are exact, since these literals must round to the same floats as the
// table's. The count is asserted first because the rows are indexed afterwards.
TEST(ProbeTable, TwoPlacementsInTableOrder) {
  ASSERT_EQ(probeTableCount, 2u);
  EXPECT_EQ(probeTable[0].time, 275.0f);
  EXPECT_EQ(probeTable[0].x, -33.2154f);
  EXPECT_EQ(probeTable[0].y, 1.28141f);
  EXPECT_EQ(probeTable[0].z, -42.9497f);
  EXPECT_EQ(probeTable[1].time, 228.0f);
  EXPECT_EQ(probeTable[1].x, 6.16626f);
  EXPECT_EQ(probeTable[1].y, 2.24823f);
  EXPECT_EQ(probeTable[1].z, -7.37977f);
}

}  // namespace
