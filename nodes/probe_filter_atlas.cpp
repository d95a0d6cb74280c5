// probe_filter_atlas.cpp — the layout of a probe's filter atlas.
#include "nodes/probe_filter_atlas.h"

namespace {

// Integer division after adding 63 rounds up to whole cells: 32 gives 64, 64 stays 64, 65 gives
// 128.
int wholeCells(int size) { return (size + filterAtlasCell - 1) / filterAtlasCell * filterAtlasCell; }

}  // namespace

FilterAtlas layoutFilterAtlas(const int32_t* faceSizes) {
  FilterAtlas atlas;
  int largest = 0;
  for (int cube = 1; cube < probeCubeCount; ++cube)
    if (wholeCells(faceSizes[cube]) > largest) largest = wholeCells(faceSizes[cube]);
  atlas.width = 6 * largest;
  int x = 0, y = 0, shelf = 0;
  for (int cube = 1; cube < probeCubeCount; ++cube) {
    const int side = wholeCells(faceSizes[cube]);
    for (int face = 0; face < 6; ++face) {
      // With faces of 256 then 128, six fill the width of 1536 and the seventh starts a shelf at
      // (0, 256).
      if (x + side > atlas.width) {
        y += shelf;
        x = 0;
        shelf = 0;
      }
      atlas.corner[cube][face] = {x, y};
      x += side;
      if (side > shelf) shelf = side;
    }
  }
  // The last shelf is still open here, so y does not yet include its height.
  atlas.height = y + shelf;
  return atlas;
}
