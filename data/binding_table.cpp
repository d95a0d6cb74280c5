// binding_table.cpp — the rows of the uniform binding table, one program per line group,
// written as location = slot or location = first slot – last slot.
#include "data/binding_table.h"

namespace {

// Lays the uniform rows of all programs end to end in one flat constant array, with two parallel
// lists that say how many rows each program has and where they begin. The bind helpers turn slot
// ranges into component counts, and the macros paste row lists that several programs share.
// Location numbers are scoped to a program: location 10 reads slot 27 in program 8 but slot 29 in
// program 20. Compile-time checks at the end tie counts, offsets and the total together, so an
// edit to the rows has to update all of them, along with bindingRowCount in the header.
constexpr UniformBinding bind(int location, int slot) { return {location, slot, 1}; }
constexpr UniformBinding bind(int location, int firstSlot, int lastSlot) {
  // Both ends are included, hence the + 1: bind(999, 10, 13) covers slots 10, 11, 12 and 13 and
  // becomes a vec4 row.
  return {location, firstSlot, lastSlot - firstSlot + 1};
}

}  // namespace

// Programs that bind the same rows share one list here; each still stores its own copy below.
#define ROWS_2_4_5_6 bind(999, 10, 13), bind(300, 14), bind(301, 15, 17)
// The row lists carry no trailing comma; the place that uses one supplies it. An edit here changes
// every program in the macro's name, so a row for just one of them means writing that program's
// list out separately and adjusting its count.
#define ROWS_3_7_13_18_19_24 bind(999, 10, 13)
// Slots 18 to 27 are the camera position, forward vector, up vector and field of view that
// engine/bank_slots.h names, so these locations follow the camera.
#define ROWS_8_10 bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(10, 27), bind(999, 10, 13)
// Fourteen rows, which both programs 9 and 12 must show in bindingCounts. Location 809 reads slot
// 28 here, whereas programs 25, 32 and 39 read slot 84 at the same location.
#define ROWS_9_12                                                                                           \
  bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(10, 27), bind(809, 28), bind(810, 29),            \
      bind(811, 30), bind(812, 31), bind(999, 10, 13), bind(800, 32, 34), bind(801, 35), bind(996, 36, 37), \
      bind(995, 38, 39), bind(902, 40)
#define ROWS_32_39 bind(809, 84), bind(999, 10, 13)

// Programs 37 and 38 in three runs: program 35 binds the same head and tail around seven rows
// of its own in place of the eleven from location 200 to 210.
#define ROWS_37_38_HEAD                                                                                    \
  bind(999, 10, 13), bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(4, 27), bind(50, 146, 148),   \
      bind(51, 149), bind(53, 150), bind(667, 151, 152), bind(650, 153, 155), bind(651, 156, 158),         \
      bind(652, 159, 161), bind(653, 162, 164), bind(654, 165, 167), bind(655, 168, 170),                  \
      bind(656, 171, 173), bind(657, 174, 176), bind(658, 177, 179), bind(659, 180, 182), bind(660, 183),  \
      bind(661, 184), bind(662, 185), bind(663, 186, 188), bind(664, 189), bind(665, 190), bind(570, 191), \
      bind(571, 192), bind(572, 193), bind(573, 194), bind(574, 195, 197), bind(575, 198, 200),            \
      bind(576, 201, 203)
// Eleven rows over the consecutive slots 249 to 268. With 32 rows in the head and 32 in the tail,
// programs 37 and 38 come to 32 + 11 + 32 = 75 rows each.
#define ROWS_37_38_200_TO_210                                                                    \
  bind(200, 249), bind(201, 250, 252), bind(202, 253, 255), bind(203, 256), bind(204, 257, 260), \
      bind(205, 261, 263), bind(206, 264), bind(207, 265), bind(208, 266), bind(209, 267), bind(210, 268)
// Locations run downwards from 500 to 494 while the slots run upwards from 204 to 215. These seven
// rows give program 35 its count of 32 + 7 + 32 = 71.
#define ROWS_35_500_TO_494                                                                                  \
  bind(500, 204), bind(499, 205), bind(498, 206, 208), bind(497, 209, 210), bind(496, 211), bind(495, 212), \
      bind(494, 213, 215)
// Rows are matched by their explicit location, so gaps in the numbering, such as 16 and 17, need
// no filler row. A row added here lengthens programs 35, 37 and 38 at once and raises the total by
// three.
#define ROWS_37_38_TAIL                                                                                   \
  bind(10, 109), bind(11, 46), bind(12, 216), bind(13, 217), bind(14, 218), bind(15, 219), bind(18, 220), \
      bind(19, 221), bind(20, 222), bind(21, 223), bind(22, 224), bind(23, 225), bind(24, 110),           \
      bind(25, 226), bind(26, 227), bind(27, 228, 230), bind(29, 231), bind(30, 232, 234), bind(32, 235), \
      bind(34, 236), bind(35, 237), bind(36, 238), bind(38, 239), bind(39, 118), bind(40, 126),           \
      bind(42, 240), bind(43, 241), bind(44, 124), bind(45, 125), bind(1010, 242), bind(1011, 243),       \
      bind(1012, 244, 246)

// A row too many fails to compile; a row too few leaves a zero row at the end, which the
// check below refuses.
// clang-format off
constexpr UniformBinding bindingRows[] = {
    /* 0 */ bind(500, 0), bind(502, 1), bind(504, 2), bind(505, 3),
    /* 1 */ bind(700, 4, 6), bind(701, 7, 9), bind(999, 10, 13), bind(500, 0), bind(502, 1), bind(504, 2),
            bind(505, 3),
    /* 2 */ ROWS_2_4_5_6,
    /* 3 */ ROWS_3_7_13_18_19_24,
    /* 4 */ ROWS_2_4_5_6,
    /* 5 */ ROWS_2_4_5_6,
    /* 6 */ ROWS_2_4_5_6,
    /* 7 */ ROWS_3_7_13_18_19_24,
    /* 8 */ ROWS_8_10,
    /* 9 */ ROWS_9_12,
    /* 10 */ ROWS_8_10,
    /* 11: none */
    /* 12 */ ROWS_9_12,
    /* 13 */ ROWS_3_7_13_18_19_24,
    /* 14 */ bind(1, 18, 20), bind(999, 10, 13), bind(520, 41), bind(521, 42), bind(522, 43), bind(530, 44),
             bind(531, 45), bind(2, 21, 23), bind(550, 46),
    /* 15 */ bind(200, 47), bind(201, 48), bind(999, 10, 13),
    /* 16: none */
    /* 17: none */
    /* 18 */ ROWS_3_7_13_18_19_24,
    /* 19 */ ROWS_3_7_13_18_19_24,
    /* 20 */ bind(9, 28), bind(10, 29), bind(11, 30), bind(12, 49), bind(13, 50),
    /* 21 */ bind(9, 28), bind(10, 29), bind(11, 30), bind(12, 49), bind(958, 51), bind(959, 52),
             bind(960, 53, 54), bind(961, 55), bind(962, 56), bind(963, 57, 59), bind(964, 60), bind(965, 61),
             bind(966, 62), bind(967, 63),
    /* 22 */ bind(1, 64), bind(999, 10, 13),
    /* 23 */ bind(816, 65), bind(817, 66), bind(818, 67), bind(819, 68), bind(820, 69),
    /* 24 */ ROWS_3_7_13_18_19_24,
    /* 25 */ bind(999, 10, 13), bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(4, 27),
             bind(800, 70, 72), bind(801, 73, 75), bind(802, 76, 78), bind(803, 79), bind(804, 80),
             bind(805, 81), bind(807, 82), bind(808, 83), bind(809, 84), bind(810, 85), bind(811, 86),
             bind(812, 87), bind(813, 88), bind(815, 89, 92), bind(829, 93, 95), bind(830, 96, 98),
             bind(831, 99), bind(832, 100), bind(930, 101), bind(931, 102), bind(932, 103), bind(933, 104),
             bind(934, 105), bind(935, 106), bind(936, 107), bind(937, 108), bind(990, 109), bind(991, 110),
             bind(992, 111), bind(993, 112), bind(994, 113), bind(996, 36, 37), bind(995, 38, 39),
             bind(997, 114), bind(964, 115), bind(200, 47),
    /* 26 */ bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(10, 27), bind(20, 116), bind(991, 110),
             bind(999, 10, 13),
    /* 27 */ bind(3, 64), bind(999, 10, 13),
    /* 28 */ bind(11, 46), bind(24, 110), bind(999, 10, 13),
    /* 29 */ bind(10, 117), bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(4, 27), bind(39, 118),
             bind(999, 10, 13),
    /* 30 */ bind(10, 119), bind(999, 10, 13),
    /* 31 */ bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(4, 27), bind(11, 120), bind(12, 121),
             bind(17, 122), bind(14, 123), bind(15, 46), bind(18, 124), bind(19, 125), bind(999, 10, 13),
    /* 32 */ ROWS_32_39,
    /* 33 */ bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(10, 27), bind(14, 118), bind(15, 126),
             bind(999, 10, 13),
    /* 34 */ bind(1, 18, 20), bind(2, 21, 23), bind(3, 24, 26), bind(5, 127, 129), bind(6, 130, 132),
             bind(7, 133, 135), bind(9, 136), bind(10, 27), bind(39, 118), bind(40, 126), bind(999, 10, 13),
             bind(20, 110), bind(12, 137), bind(100, 138), bind(108, 139), bind(109, 140),
             bind(250, 141, 143), bind(251, 144), bind(252, 145),
    /* 35 */ ROWS_37_38_HEAD, ROWS_35_500_TO_494, ROWS_37_38_TAIL,
    /* 36 */ bind(999, 10, 13), bind(500, 247), bind(501, 248),
    /* 37 */ ROWS_37_38_HEAD, ROWS_37_38_200_TO_210, ROWS_37_38_TAIL,
    /* 38 */ ROWS_37_38_HEAD, ROWS_37_38_200_TO_210, ROWS_37_38_TAIL,
    /* 39 */ ROWS_32_39,
};

// Kept by hand beside the rows. One more row for program 8 alone, written out in place of the
// shared macro, turns its 5 into 6, adds one to every offset from program 9 on and adds one to
// bindingRowCount. The header's extern declaration gives these constants external linkage, and
// constexpr lets the checks below read them.
constexpr int bindingCounts[] = {
    4, 7, 3, 1, 3, 3, 3, 1, 5, 14,     //  0-9
    5, 0, 14, 1, 9, 3, 0, 0, 1, 1,     // 10-19
    5, 14, 2, 5, 1, 41, 7, 2, 3, 7,    // 20-29
    2, 12, 2, 7, 19, 71, 3, 75, 75, 2, // 30-39
};

// A program without rows has the same offset as the one after it: programs 11 and 12 both start at
// 49, and 16, 17 and 18 all start at 76. Its count of 0 is what keeps a reader from taking the
// next program's rows.
constexpr int bindingOffsets[] = {
    0, 4, 11, 14, 15, 18, 21, 24, 25, 30,            //  0-9
    44, 49, 49, 63, 64, 73, 76, 76, 76, 77,          // 10-19
    78, 83, 97, 99, 104, 105, 146, 153, 155, 158,    // 20-29
    165, 167, 179, 181, 188, 207, 278, 281, 356, 431, // 30-39
};
// clang-format on

namespace {

// Recomputes each offset as the sum of the counts before it. Program 0 must start at 0, program 1
// at 4, program 2 at 4 + 7 = 11. This compares the two lists with each other and with the total;
// it does not look at the rows, so a row moved between programs needs its counts changed by hand.
constexpr bool offsetsFollowCounts() {
  int offset = 0;
  for (int i = 0; i < bindingProgramCount; ++i) {
    if (bindingOffsets[i] != offset) return false;
    offset += bindingCounts[i];
  }
  // After the last program the sum must equal the declared size: program 39 starts at 431 and has
  // 2 rows, which gives 433.
  return offset == bindingRowCount;
}

constexpr bool everyRowUploads() {
  for (const UniformBinding& row : bindingRows) {
    // A zero row left by a short list has a component count of 0 and fails the first test. The
    // upper limit catches a slot range that is too wide: bind(1, 18, 22) would give 5 components.
    // A reversed range such as bind(1, 20, 18) gives −1 and fails as well.
    if (row.componentCount < 1 || row.componentCount > 4 || row.firstSlot < 0) return false;
  }
  return true;
}

}  // namespace

// Both checks run during compilation, so a mismatch stops the build and costs nothing when the
// player runs.
static_assert(offsetsFollowCounts(), "each program's rows start where the previous program's end");
static_assert(everyRowUploads(), "every row uploads a float, vec2, vec3 or vec4");
