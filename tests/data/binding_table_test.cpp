// binding_table_test.cpp — the built-in binding table against its documented rows per program.
#include "data/binding_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Global, so that the comparisons inside the standard algorithms find it.
bool operator==(const UniformBinding& a, const UniformBinding& b) {
  // All three fields count, since a location alone does not identify a row: 500 takes slot 0 in
  // program 0, 204 in program 35 and 247 in program 36.
  return a.location == b.location && a.firstSlot == b.firstSlot && a.componentCount == b.componentCount;
}

namespace {

std::vector<UniformBinding> rowsOf(int program) {
  // Rows of all programs lie in one array; a program's offset is the index of its first row and
  // its count says how many belong to it. Program 2 starts at 4 + 7 = 11.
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

// Walks the programs in ascending order with a running sum of the counts, which doubles as the
// expected offset: 0, 4, 11, 14 and so on. This works only while the lists are packed without gaps
// and the expectations name each program once, in order.
TEST(BindingTable, EveryProgramHasItsDocumentedCountAndBoundaryRows) {
  int total = 0;
  for (const ProgramRows& expected : documented) {
    SCOPED_TRACE(testing::Message() << "program " << expected.program);
    // A wrong count stops the test here, because front() and back() below need the rows the count
    // promises.
    ASSERT_EQ(bindingCounts[expected.program], expected.count);
    EXPECT_EQ(bindingOffsets[expected.program], total);
    total += expected.count;
    // Calling front() or back() on an empty vector is undefined, so programs 11, 16 and 17 end
    // here, after their offset has been checked.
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
    // An index past the count would read a row of the next program, or past the array, so it stops
    // the test before the lookup.
    ASSERT_LT(expected.index, bindingCounts[expected.program]);
    const UniformBinding& row = bindingRows[bindingOffsets[expected.program] + expected.index];
    EXPECT_EQ(row.location, expected.row.location);
    EXPECT_EQ(row.firstSlot, expected.row.firstSlot);
    EXPECT_EQ(row.componentCount, expected.row.componentCount);
  }
}

TEST(BindingTable, ProgramsDocumentedTogetherBindTheSameRows) {
  // Each list is compared with the first program of its group, so one equality per member proves
  // the whole group equal. Offsets may differ; only the copied rows are compared.
  const std::vector<std::vector<int>> groups = {
      {2, 4, 5, 6}, {3, 7, 13, 18, 19, 24}, {8, 10}, {9, 12}, {32, 39}, {37, 38}};
  for (const std::vector<int>& group : groups) {
    for (int program : group) {
      SCOPED_TRACE(testing::Message() << "program " << program << " against " << group[0]);
      EXPECT_TRUE(rowsOf(program) == rowsOf(group[0]));
    }
  }
}

// Rebuilds the list of 35 from the table's own 37: rows 0 to 31 stay, rows 32 to 42 give way to
// seven others, and rows 43 to 74 follow, so 75 - 11 + 7 = 71.
TEST(BindingTable, Program35SwapsElevenRowsOf37ForSevenAtTheSamePlace) {
  std::vector<UniformBinding> rows37 = rowsOf(37);
  size_t from = 0;
  while (from < rows37.size() && !(rows37[from] == UniformBinding{200, 249, 1})) ++from;
  // If the search ran to the end, from is the size of the list, and this stops the test before
  // from + 10 is used as an index.
  ASSERT_EQ(from, 32u);
  ASSERT_TRUE(rows37[from + 10] == (UniformBinding{210, 268, 1}));

  const std::vector<UniformBinding> swapped = {{500, 204, 1}, {499, 205, 1}, {498, 206, 3}, {497, 209, 2},
                                               {496, 211, 1}, {495, 212, 1}, {494, 213, 3}};
  std::vector<UniformBinding> expected(rows37.begin(), rows37.begin() + from);
  expected.insert(expected.end(), swapped.begin(), swapped.end());
  // The run includes both its ends, from and from + 10, so the tail resumes at from + 11.
  expected.insert(expected.end(), rows37.begin() + from + 11, rows37.end());
  ASSERT_EQ(expected.size(), 71u);
  EXPECT_TRUE(rowsOf(35) == expected);
}

TEST(BindingTable, NoRowReachesPastSlot268) {
  int highest = -1;
  for (const UniformBinding& row : bindingRows) {
    EXPECT_GE(row.componentCount, 1);
    EXPECT_LE(row.componentCount, 4);
    // A row's last slot is firstSlot + componentCount - 1: {204, 257, 4} ends at 260, not 261.
    highest = std::max(highest, row.firstSlot + row.componentCount - 1);
  }
  // Equality also demands that some row does reach slot 268, so a table that stops short fails
  // too.
  EXPECT_EQ(highest, 268);
}

// The documented table as it is written, one line per group of programs: "L = S" binds slot S
// to location L, "L = S–E" slots S to E as one vector. Program 35 is written as a change to 37.
struct DocumentedLine {
  const char* programs;
  const char* rows;
};

// Adjacent string literals join with nothing between them, so a line broken inside an entry must
// keep its spaces, as in "800 = " followed by "32–34".
const DocumentedLine documentedLines[] = {
    {"0", "500 = 0, 502 = 1, 504 = 2, 505 = 3"},
    {"1", "700 = 4–6, 701 = 7–9, 999 = 10–13, 500 = 0, 502 = 1, 504 = 2, 505 = 3"},
    {"2, 4, 5, 6", "999 = 10–13, 300 = 14, 301 = 15–17"},
    {"3, 7, 13, 18, 19, 24", "999 = 10–13"},
    {"8, 10", "1 = 18–20, 2 = 21–23, 3 = 24–26, 10 = 27, 999 = 10–13"},
    {"9, 12",
     "1 = 18–20, 2 = 21–23, 3 = 24–26, 10 = 27, 809 = 28, 810 = 29, 811 = 30, 812 = 31, 999 = 10–13, 800 = "
     "32–34, 801 = 35, 996 = 36–37, 995 = 38–39, 902 = 40"},
    {"11, 16, 17", "none"},
    {"14", "1 = 18–20, 999 = 10–13, 520 = 41, 521 = 42, 522 = 43, 530 = 44, 531 = 45, 2 = 21–23, 550 = 46"},
    {"15", "200 = 47, 201 = 48, 999 = 10–13"},
    {"20", "9 = 28, 10 = 29, 11 = 30, 12 = 49, 13 = 50"},
    {"21",
     "9 = 28, 10 = 29, 11 = 30, 12 = 49, 958 = 51, 959 = 52, 960 = 53–54, 961 = 55, 962 = 56, 963 = 57–59, "
     "964 = 60, 965 = 61, 966 = 62, 967 = 63"},
    {"22", "1 = 64, 999 = 10–13"},
    {"23", "816 = 65, 817 = 66, 818 = 67, 819 = 68, 820 = 69"},
    {"25",
     "999 = 10–13, 1 = 18–20, 2 = 21–23, 3 = 24–26, 4 = 27, 800 = 70–72, 801 = 73–75, 802 = 76–78, 803 = 79, "
     "804 = 80, 805 = 81, 807 = 82, 808 = 83, 809 = 84, 810 = 85, 811 = 86, 812 = 87, 813 = 88, 815 = 89–92, "
     "829 = 93–95, 830 = 96–98, 831 = 99, 832 = 100, 930 = 101, 931 = 102, 932 = 103, 933 = 104, 934 = 105, "
     "935 = 106, 936 = 107, 937 = 108, 990 = 109, 991 = 110, 992 = 111, 993 = 112, 994 = 113, 996 = 36–37, "
     "995 = 38–39, 997 = 114, 964 = 115, 200 = 47"},
    {"26", "1 = 18–20, 2 = 21–23, 3 = 24–26, 10 = 27, 20 = 116, 991 = 110, 999 = 10–13"},
    {"27", "3 = 64, 999 = 10–13"},
    {"28", "11 = 46, 24 = 110, 999 = 10–13"},
    {"29", "10 = 117, 1 = 18–20, 2 = 21–23, 3 = 24–26, 4 = 27, 39 = 118, 999 = 10–13"},
    {"30", "10 = 119, 999 = 10–13"},
    {"31",
     "1 = 18–20, 2 = 21–23, 3 = 24–26, 4 = 27, 11 = 120, 12 = 121, 17 = 122, 14 = 123, 15 = 46, 18 = 124, 19 "
     "= 125, 999 = 10–13"},
    {"32, 39", "809 = 84, 999 = 10–13"},
    {"33", "1 = 18–20, 2 = 21–23, 3 = 24–26, 10 = 27, 14 = 118, 15 = 126, 999 = 10–13"},
    {"34",
     "1 = 18–20, 2 = 21–23, 3 = 24–26, 5 = 127–129, 6 = 130–132, 7 = 133–135, 9 = 136, 10 = 27, 39 = 118, 40 "
     "= 126, 999 = 10–13, 20 = 110, 12 = 137, 100 = 138, 108 = 139, 109 = 140, 250 = 141–143, 251 = 144, 252 "
     "= 145"},
    {"36", "999 = 10–13, 500 = 247, 501 = 248"},
    {"37, 38",
     "999 = 10–13, 1 = 18–20, 2 = 21–23, 3 = 24–26, 4 = 27, 50 = 146–148, 51 = 149, 53 = 150, 667 = 151–152, "
     "650 = 153–155, 651 = 156–158, 652 = 159–161, 653 = 162–164, 654 = 165–167, 655 = 168–170, 656 = "
     "171–173, 657 = 174–176, 658 = 177–179, 659 = 180–182, 660 = 183, 661 = 184, 662 = 185, 663 = 186–188, "
     "664 = 189, 665 = 190, 570 = 191, 571 = 192, 572 = 193, 573 = 194, 574 = 195–197, 575 = 198–200, 576 = "
     "201–203, 200 = 249, 201 = 250–252, 202 = 253–255, 203 = 256, 204 = 257–260, 205 = 261–263, 206 = 264, "
     "207 = 265, 208 = 266, 209 = 267, 210 = 268, 10 = 109, 11 = 46, 12 = 216, 13 = 217, 14 = 218, 15 = 219, "
     "18 = 220, 19 = 221, 20 = 222, 21 = 223, 22 = 224, 23 = 225, 24 = 110, 25 = 226, 26 = 227, 27 = "
     "228–230, 29 = 231, 30 = 232–234, 32 = 235, 34 = 236, 35 = 237, 36 = 238, 38 = 239, 39 = 118, 40 = 126, "
     "42 = 240, 43 = 241, 44 = 124, 45 = 125, 1010 = 242, 1011 = 243, 1012 = 244–246"},
};

// Program 35: the rows of 37 with the run from the first to the last row replaced in place.
const char* const program35ReplacedFrom = "200 = 249";
// Both ends must match entries of 37 character for character, because they are searched for as
// text.
const char* const program35ReplacedTo = "210 = 268";
const char* const program35Replacement =
    "500 = 204, 499 = 205, 498 = 206–208, 497 = 209–210, 496 = 211, 495 = 212, 494 = 213–215";

// The counts for programs 0 to 39 in order, stated apart from the rows so that an entry missing
// from a line above shows as a disagreement.
const char* const documentedCounts =
    "4, 7, 3, 1, 3, 3, 3, 1, 5, 14, 5, 0, 14, 1, 9, 3, 0, 0, 1, 1, 5, 14, 2, 5, 1, 41, 7, 2, 3, 7, 2, 12, 2, "
    "7, "
    "19, 71, 3, 75, 75, 2";

// Returns the pieces between separators and always at least one, so front() and back() of the
// result are valid; a text without the separator comes back whole. The separator must not be
// empty, or the search would never advance.
std::vector<std::string> splitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    size_t to = text.find(separator, from);
    // For the last piece to is npos; the length is then larger than the rest of the text and
    // substr stops at its end.
    parts.push_back(text.substr(from, to - from));
    if (to == std::string::npos) return parts;
    from = to + separator.size();
  }
}

std::vector<std::string> entriesOf(const char* rows) {
  // The word none has to be caught first: split as an ordinary list it would be one entry, and
  // stoi would throw on it.
  return std::string(rows) == "none" ? std::vector<std::string>{} : splitAt(rows, ", ");
}

UniformBinding parseEntry(const std::string& entry) {
  std::vector<std::string> sides = splitAt(entry, " = ");
  EXPECT_EQ(sides.size(), 2u) << entry;
  std::vector<std::string> slots = splitAt(sides.back(), "–");
  // Without a dash the split leaves one piece, so first and last are the same slot and the count
  // becomes 1: "4 = 27" gives {4, 27, 1}. With a dash, "800 = 70–72" gives 72 - 70 + 1 = 3
  // components.
  int first = std::stoi(slots.front()), last = std::stoi(slots.back());
  return {std::stoi(sides.front()), first, last - first + 1};
}

std::vector<UniformBinding> parseEntries(const std::vector<std::string>& entries) {
  std::vector<UniformBinding> rows;
  for (const std::string& entry : entries) rows.push_back(parseEntry(entry));
  return rows;
}

// The reverse of parseEntry for rows with at least one component, so {800, 70, 3} prints as "800 =
// 70–72" and a failure reads like the documented line.
std::string describe(const UniformBinding& row) {
  std::string text = std::to_string(row.location) + " = " + std::to_string(row.firstSlot);
  if (row.componentCount != 1) text += "–" + std::to_string(row.firstSlot + row.componentCount - 1);
  return text;
}

// Parses the written table into one list per program, derives 35 from 37, then checks counts,
// offsets and rows against the built-in arrays. 35 can be derived only after the first loop has
// filled the entries of 37.
TEST(BindingTable, EveryRowOfEveryProgramIsTheDocumentedOne) {
  std::vector<std::vector<std::string>> expected(bindingProgramCount);
  std::vector<bool> documentedProgram(bindingProgramCount, false);
  for (const DocumentedLine& line : documentedLines) {
    for (const std::string& program : splitAt(line.programs, ", ")) {
      int index = std::stoi(program);
      // A second line for the same program would otherwise silently overwrite the first.
      ASSERT_FALSE(documentedProgram[index]) << "program " << index << " documented twice";
      documentedProgram[index] = true;
      expected[index] = entriesOf(line.rows);
    }
  }
  // A copy, because 37 is still compared with its own unchanged list below.
  std::vector<std::string> rows35 = expected[37];
  auto from = std::find(rows35.begin(), rows35.end(), program35ReplacedFrom);
  auto to = std::find(rows35.begin(), rows35.end(), program35ReplacedTo);
  // The erase below goes up to to + 1, which is valid only if the end row was found.
  ASSERT_TRUE(from != rows35.end() && to != rows35.end());
  std::vector<std::string> replacement = entriesOf(program35Replacement);
  // erase returns the position after the removed run, which is where the replacement goes in.
  // Eleven entries leave and seven arrive.
  rows35.insert(rows35.erase(from, to + 1), replacement.begin(), replacement.end());
  // No line of the table lists 35, so it is marked by hand; otherwise the completeness check below
  // would stop on it.
  documentedProgram[35] = true;
  expected[35] = rows35;

  std::vector<std::string> counts = splitAt(documentedCounts, ", ");
  ASSERT_EQ(counts.size(), size_t(bindingProgramCount));
  int total = 0;
  for (int program = 0; program < bindingProgramCount; ++program) {
    SCOPED_TRACE(testing::Message() << "program " << program);
    ASSERT_TRUE(documentedProgram[program]);
    std::vector<UniformBinding> documentedRows = parseEntries(expected[program]);
    // Compares the two documented statements with each other, so an error in the expectations is
    // told apart from one in the built-in table.
    EXPECT_EQ(int(documentedRows.size()), std::stoi(counts[program])) << "the documented count";
    // Equal sizes are required before the loop indexes documentedRows by the positions of rows.
    ASSERT_EQ(bindingCounts[program], int(documentedRows.size()));
    EXPECT_EQ(bindingOffsets[program], total);
    total += bindingCounts[program];
    std::vector<UniformBinding> rows = rowsOf(program);
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(describe(rows[i]), describe(documentedRows[i])) << "row " << i;
  }
  EXPECT_EQ(total, bindingRowCount);
}

}  // namespace
