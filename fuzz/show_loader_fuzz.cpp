// show_loader_fuzz.cpp — the four show-data streams through the loader's validation and build,
// with the title cards decoded on the host.
#include <cstddef>
#include <cstdint>

#include "engine/project_loader.h"
#include "fuzz/fuzz_refusal.h"
#include "fuzz/fuzz_streams.h"
#include "gpu/image_decode.h"
#include "tests/engine/engine_reset.h"

namespace {

class FuzzNode : public Node {};

Node* makeFuzzNode(int) { return new FuzzNode; }

// The player's loader without the upload: the pictures are decoded, checked and freed.
void decodeOnly(ImageArray* array, uint32_t arrayIndex, StreamCursor& sizes, StreamCursor& png) {
  DecodedImageArray decoded;
  try {
    decodeImageArray(decoded, arrayIndex, sizes, png);
  } catch (const FuzzRefusal&) {
    freeDecodedImageArray(decoded);
    throw;
  }
  array->layerCount = static_cast<int32_t>(decoded.layers.count);
  array->width = decoded.width;
  array->height = decoded.height;
  freeDecodedImageArray(decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  catchFatalStops();
  FuzzStreams s = splitFuzzStreams(data, size);
  ProjectStreams streams;
  streams.records = s.records.data();
  streams.recordBytes = static_cast<uint32_t>(s.records.size());
  streams.values = s.values.data();
  streams.valueBytes = static_cast<uint32_t>(s.values.size());
  streams.imageSizes = s.imageSizes.data();
  streams.imageSizeBytes = static_cast<uint32_t>(s.imageSizes.size());
  streams.png = s.png.data();
  streams.pngBytes = static_cast<uint32_t>(s.png.size());
  resetEngine();
  // The player's three node kinds, by type id.
  for (int type = 0; type < 3; ++type) engine().factories.push(makeFuzzNode);
  try {
    loadProject(streams, decodeOnly);
    // A loaded show is consistent: every track drives a registered parameter.
    Engine& e = engine();
    for (Clip* clip : e.clips)
      for (const Track& track : clip->tracks)
        if (track.parameter < 0 || static_cast<uint32_t>(track.parameter) >= e.parameters.descriptors.count)
          __builtin_trap();
  } catch (const FuzzRefusal&) {
  }
  resetEngine();
  return 0;
}
