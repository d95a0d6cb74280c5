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

struct InteriorRow {
  int program;
  int index;  // within the program's rows
  UniformBinding row;
};

// Rows from inside each program's list, where a wrong slot or location would not move the
// boundaries the test above checks.
const InteriorRow interiorRows[] = {
    {0, 1, {502, 1, 1}},     {1, 1, {701, 7, 3}},     {1, 3, {500, 0, 1}},     {1, 5, {504, 2, 1}},
    {2, 1, {300, 14, 1}},    {8, 1, {2, 21, 3}},      {8, 2, {3, 24, 3}},      {8, 3, {10, 27, 1}},
    {9, 4, {809, 28, 1}},    {9, 7, {812, 31, 1}},    {9, 9, {800, 32, 3}},    {9, 11, {996, 36, 2}},
    {9, 12, {995, 38, 2}},   {14, 2, {520, 41, 1}},   {14, 4, {522, 43, 1}},   {14, 6, {531, 45, 1}},
    {14, 7, {2, 21, 3}},     {15, 1, {201, 48, 1}},   {20, 2, {11, 30, 1}},    {20, 3, {12, 49, 1}},
    {21, 6, {960, 53, 2}},   {21, 7, {961, 55, 1}},   {21, 9, {963, 57, 3}},   {21, 12, {966, 62, 1}},
    {23, 2, {818, 67, 1}},   {25, 4, {4, 27, 1}},     {25, 5, {800, 70, 3}},   {25, 12, {808, 83, 1}},
    {25, 18, {815, 89, 4}},  {25, 20, {830, 96, 3}},  {25, 31, {990, 109, 1}}, {25, 36, {996, 36, 2}},
    {25, 38, {997, 114, 1}}, {25, 39, {964, 115, 1}}, {26, 4, {20, 116, 1}},   {26, 5, {991, 110, 1}},
    {28, 1, {24, 110, 1}},   {29, 4, {4, 27, 1}},     {29, 5, {39, 118, 1}},   {31, 4, {11, 120, 1}},
    {31, 6, {17, 122, 1}},   {31, 8, {15, 46, 1}},    {31, 10, {19, 125, 1}},  {33, 4, {14, 118, 1}},
    {33, 5, {15, 126, 1}},   {34, 3, {5, 127, 3}},    {34, 6, {9, 136, 1}},    {34, 11, {20, 110, 1}},
    {34, 13, {100, 138, 1}}, {34, 16, {250, 141, 3}}, {34, 17, {251, 144, 1}}, {36, 1, {500, 247, 1}},
    {37, 5, {50, 146, 3}},   {37, 8, {667, 151, 2}},  {37, 12, {653, 162, 3}}, {37, 20, {661, 184, 1}},
    {37, 31, {576, 201, 3}}, {37, 36, {204, 257, 4}}, {37, 43, {10, 109, 1}},  {37, 44, {11, 46, 1}},
    {37, 55, {24, 110, 1}},  {37, 58, {27, 228, 3}},  {37, 65, {38, 239, 1}},  {37, 72, {1010, 242, 1}},
};

TEST(BindingTable, InteriorRowsAreTheDocumentedOnes) {
  for (const InteriorRow& expected : interiorRows) {
    SCOPED_TRACE(testing::Message() << "program " << expected.program << ", row " << expected.index);
    ASSERT_LT(expected.index, bindingCounts[expected.program]);
    const UniformBinding& row = bindingRows[bindingOffsets[expected.program] + expected.index];
    EXPECT_EQ(row.location, expected.row.location);
    EXPECT_EQ(row.firstSlot, expected.row.firstSlot);
    EXPECT_EQ(row.componentCount, expected.row.componentCount);
  }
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
