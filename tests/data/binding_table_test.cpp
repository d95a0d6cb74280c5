// binding_table_test.cpp — the built-in binding table against its documented rows per program.
#include "data/binding_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Global, so that the comparisons inside the standard algorithms find it.
bool operator==(const UniformBinding& a, const UniformBinding& b) {
  return a.location == b.location && a.firstSlot == b.firstSlot && a.componentCount == b.componentCount;
}

namespace {

std::vector<UniformBinding> rowsOf(int program) {
  const UniformBinding* first = bindingRows + bindingOffsets[program];
  return {first, first + bindingCounts[program]};
}

struct ProgramRows {
  int program;
  int count;
  UniformBinding first;  // unused when count is 0
  UniformBinding last;
};

constexpr UniformBinding tuning = {999, 10, 4};
constexpr UniformBinding cameraPosition = {1, 18, 3};

// Each program's count with its first and last row: a row lost or gained anywhere shifts
// every program after it.
const ProgramRows documented[] = {
    {0, 4, {500, 0, 1}, {505, 3, 1}},
    {1, 7, {700, 4, 3}, {505, 3, 1}},
    {2, 3, tuning, {301, 15, 3}},
    {3, 1, tuning, tuning},
    {4, 3, tuning, {301, 15, 3}},
    {5, 3, tuning, {301, 15, 3}},
    {6, 3, tuning, {301, 15, 3}},
    {7, 1, tuning, tuning},
    {8, 5, cameraPosition, tuning},
    {9, 14, cameraPosition, {902, 40, 1}},
    {10, 5, cameraPosition, tuning},
    {11, 0, {}, {}},
    {12, 14, cameraPosition, {902, 40, 1}},
    {13, 1, tuning, tuning},
    {14, 9, cameraPosition, {550, 46, 1}},
    {15, 3, {200, 47, 1}, tuning},
    {16, 0, {}, {}},
    {17, 0, {}, {}},
    {18, 1, tuning, tuning},
    {19, 1, tuning, tuning},
    {20, 5, {9, 28, 1}, {13, 50, 1}},
    {21, 14, {9, 28, 1}, {967, 63, 1}},
    {22, 2, {1, 64, 1}, tuning},
    {23, 5, {816, 65, 1}, {820, 69, 1}},
    {24, 1, tuning, tuning},
    {25, 41, tuning, {200, 47, 1}},
    {26, 7, cameraPosition, tuning},
    {27, 2, {3, 64, 1}, tuning},
    {28, 3, {11, 46, 1}, tuning},
    {29, 7, {10, 117, 1}, tuning},
    {30, 2, {10, 119, 1}, tuning},
    {31, 12, cameraPosition, tuning},
    {32, 2, {809, 84, 1}, tuning},
    {33, 7, cameraPosition, tuning},
    {34, 19, cameraPosition, {252, 145, 1}},
    {35, 71, tuning, {1012, 244, 3}},
    {36, 3, tuning, {501, 248, 1}},
    {37, 75, tuning, {1012, 244, 3}},
    {38, 75, tuning, {1012, 244, 3}},
    {39, 2, {809, 84, 1}, tuning},
};

TEST(BindingTable, EveryProgramHasItsDocumentedCountAndBoundaryRows) {
  int total = 0;
  for (const ProgramRows& expected : documented) {
    SCOPED_TRACE(testing::Message() << "program " << expected.program);
    ASSERT_EQ(bindingCounts[expected.program], expected.count);
    EXPECT_EQ(bindingOffsets[expected.program], total);
    total += expected.count;
    if (expected.count == 0) continue;
    std::vector<UniformBinding> rows = rowsOf(expected.program);
    EXPECT_TRUE(rows.front() == expected.first);
    EXPECT_TRUE(rows.back() == expected.last);
  }
  EXPECT_EQ(total, bindingRowCount);
}

TEST(BindingTable, ProgramsDocumentedTogetherBindTheSameRows) {
  const std::vector<std::vector<int>> groups = {
      {2, 4, 5, 6}, {3, 7, 13, 18, 19, 24}, {8, 10}, {9, 12}, {32, 39}, {37, 38}};
  for (const std::vector<int>& group : groups) {
    for (int program : group) {
      SCOPED_TRACE(testing::Message() << "program " << program << " against " << group[0]);
      EXPECT_TRUE(rowsOf(program) == rowsOf(group[0]));
    }
  }
}

TEST(BindingTable, Program35SwapsElevenRowsOf37ForSevenAtTheSamePlace) {
  std::vector<UniformBinding> rows37 = rowsOf(37);
  size_t from = 0;
  while (from < rows37.size() && !(rows37[from] == UniformBinding{200, 249, 1})) ++from;
  ASSERT_EQ(from, 32u);
  ASSERT_TRUE(rows37[from + 10] == (UniformBinding{210, 268, 1}));

  const std::vector<UniformBinding> swapped = {{500, 204, 1}, {499, 205, 1}, {498, 206, 3}, {497, 209, 2},
                                               {496, 211, 1}, {495, 212, 1}, {494, 213, 3}};
  std::vector<UniformBinding> expected(rows37.begin(), rows37.begin() + from);
  expected.insert(expected.end(), swapped.begin(), swapped.end());
  expected.insert(expected.end(), rows37.begin() + from + 11, rows37.end());
  ASSERT_EQ(expected.size(), 71u);
  EXPECT_TRUE(rowsOf(35) == expected);
}

TEST(BindingTable, NoRowReachesPastSlot268) {
  int highest = -1;
  for (const UniformBinding& row : bindingRows) {
    EXPECT_GE(row.componentCount, 1);
    EXPECT_LE(row.componentCount, 4);
    highest = std::max(highest, row.firstSlot + row.componentCount - 1);
  }
  EXPECT_EQ(highest, 268);
}

}  // namespace
