// probe_filter_atlas_test.cpp — the filter atlas's layout: every face inside it on whole cells of
// its own, none overlapping another, for the probe's face sizes and a few others.
#include "nodes/probe_filter_atlas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct AtlasCase {
  const char* name;
  std::vector<int32_t> faceSizes;  // 11: the capture, then the ten filtered cubes
  int width, height;               // the atlas expected
};

// Named in the test's output by its case, not by its bytes.
void PrintTo(const AtlasCase& c, std::ostream* out) { *out << c.name; }

class FilterAtlasLayout : public testing::TestWithParam<AtlasCase> {};

TEST_P(FilterAtlasLayout, EveryFaceLiesInsideOnWholeCellsOfItsOwn) {
  const AtlasCase& c = GetParam();
  const FilterAtlas atlas = layoutFilterAtlas(c.faceSizes.data());
  EXPECT_EQ(atlas.width, c.width);
  EXPECT_EQ(atlas.height, c.height);
  // Which face covers each cell, by cells of the atlas.
  const int columns = atlas.width / filterAtlasCell, rows = atlas.height / filterAtlasCell;
  std::vector<int> owner(static_cast<size_t>(columns * rows), -1);
  for (int cube = 1; cube < probeCubeCount; ++cube) {
    const int size = c.faceSizes[static_cast<size_t>(cube)];
    const int cells = (size + filterAtlasCell - 1) / filterAtlasCell;
    for (int face = 0; face < 6; ++face) {
      SCOPED_TRACE(testing::Message() << "cube " << cube << " face " << face);
      const FilterAtlas::Corner corner = atlas.corner[cube][face];
      ASSERT_EQ(corner.x % filterAtlasCell, 0);
      ASSERT_EQ(corner.y % filterAtlasCell, 0);
      ASSERT_GE(corner.x, 0);
      ASSERT_GE(corner.y, 0);
      ASSERT_LE(corner.x + size, atlas.width);
      ASSERT_LE(corner.y + size, atlas.height);
      for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column) {
          int& cell = owner[static_cast<size_t>((corner.y / filterAtlasCell + row) * columns +
                                                corner.x / filterAtlasCell + column)];
          ASSERT_EQ(cell, -1) << "the cell is face " << cell % 6 << " of cube " << cell / 6 << "'s already";
          cell = cube * 6 + face;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FilterAtlasLayout,
    testing::Values(
        // The probe's own: the 256 faces fill the first shelf, the 128 and 64 faces the second.
        AtlasCase{"SoftwareCapture", {480, 256, 128, 64, 64, 64, 32, 32, 32, 32, 32}, 1536, 512},
        AtlasCase{"GpuCapture", {512, 256, 128, 64, 64, 64, 32, 32, 32, 32, 32}, 1536, 512},
        // Faces of a size that is no whole number of cells take the next whole number.
        AtlasCase{"PartCells", {100, 100, 100, 50, 50, 50, 20, 20, 20, 20, 20}, 768, 512},
        AtlasCase{"AllOneCell", {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}, 384, 640}),
    [](const testing::TestParamInfo<AtlasCase>& info) { return std::string(info.param.name); });

}  // namespace
