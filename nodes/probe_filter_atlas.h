// probe_filter_atlas.h — where a filter pass of a probe draws its sixty faces side by side in one
// target, from which they are copied into their cube maps.
#pragma once

#include <cstdint>

#include "gpu/environment_probe.h"

// Mesa's software renderer shades one framebuffer's queued draws at a time, in tiles of 64 x 64
// pixels, each tile on one of its threads. Drawn into its own cube face, a face of 64 or 32 is
// a single tile, so eight of the ten cubes were filtered on one thread while the others waited.
// In the atlas every face starts on a tile of its own and the whole pass is queued at once.
constexpr int filterAtlasCell = 64;

// The atlas of one probe's filtered cubes: its size and the lower-left corner of each face.
struct FilterAtlas {
  struct Corner {
    int x, y;
  };
  int width = 0, height = 0;
  Corner corner[probeCubeCount][6] = {};  // cube 0, the capture, is not filtered and stays at 0
};

// Shelves of faces in cube order, each face on a square of whole cells (a face of 256 on 4 x 4,
// one of 32 alone on one), six of the largest faces wide. faceSizes holds the probe's 11 sizes.
FilterAtlas layoutFilterAtlas(const int32_t* faceSizes);
