// show_loader_fuzz.cpp — the four show-data streams through the loader's validation and build,
// with the title cards decoded on the host, and the loaded show's timeline run frame by frame.
#include <cstddef>
#include <cstdint>

#include "core/math.h"
#include "engine/dispatch.h"
#include "engine/node.h"
#include "engine/project_loader.h"
#include "fuzz/fuzz_refusal.h"
#include "fuzz/fuzz_streams.h"
#include "gpu/image_decode.h"
#include "tests/engine/engine_reset.h"

namespace {

// The player's node kinds draw with GL; these stand in for them with the same timeline
// behaviour: type 0 ends the show when it runs at any time but 0, as the end node does.
class FuzzNode : public Node {
 public:
  explicit FuzzNode(bool ends) { endsShow = ends; }
  void renderScene(float, float showTime, bool) override {
    if (endsShow && showTime != 0.0f) ended = true;
  }
  static inline bool ended = false;
};

Node* makeFuzzNode(int type) { return new FuzzNode(type == 0); }

// The timeline from beat 0 to the last clip's start or end in 64 frames, through the engine's own
// dispatch (track evaluation included). An end node whose start one of those steps crosses
// must end the show, as it ends the player's; the first step, from 0, crosses nothing.
void runFrames() {
  Engine& e = engine();
  float last = 1.0f;
  // A clip may end before it starts; the frames reach every start and end.
  for (Clip* clip : e.clips) last = mathMax(mathMax(last, clip->start), clip->end);
  const int frames = 64;
  auto frameTime = [&](int k) { return static_cast<float>(static_cast<double>(last) * k / (frames - 1)); };
  float endAt = -1.0f;
  for (Node* node : e.nodes)
    if (node->endsShow && node->clip.start > frameTime(1) && (endAt < 0.0f || node->clip.start < endAt))
      endAt = node->clip.start;
  FuzzNode::ended = false;
  for (int k = 0; k < frames && !FuzzNode::ended; ++k) dispatchFrame(frameTime(k));
  if (endAt >= 0.0f && !FuzzNode::ended) __builtin_trap();
}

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
    runFrames();
  } catch (const FuzzRefusal&) {
  }
  resetEngine();
  return 0;
}
