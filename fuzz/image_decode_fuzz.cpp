// image_decode_fuzz.cpp — the title-card decoding on the host: an image size table and PNG
// stream made from the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_refusal.h"
#include "gpu/image_decode.h"

// The first byte gives the layer count (1 to 4); the rest is the picture stream, cut into
// that many pictures of equal size, so that a PNG seed decodes as a one-layer array.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  catchFatalStops();
  if (size < 1) return 0;
  const uint32_t layers = 1 + data[0] % 4;
  const uint32_t each = static_cast<uint32_t>((size - 1) / layers);
  std::vector<uint32_t> table = {layers};
  for (uint32_t l = 0; l < layers; ++l) table.push_back(each);
  StreamCursor sizes{reinterpret_cast<const uint8_t*>(table.data()),
                     reinterpret_cast<const uint8_t*>(table.data() + table.size())};
  StreamCursor png{data + 1, data + size};
  DecodedImageArray decoded;
  try {
    decodeImageArray(decoded, 0, sizes, png);
    if (decoded.layers.count != layers || decoded.width <= 0 || decoded.height <= 0) __builtin_trap();
    // Every pixel of every layer is there to read, as the upload reads them all.
    for (uint8_t* pixels : decoded.layers) {
      volatile uint8_t last = pixels[static_cast<size_t>(decoded.width) * decoded.height * 4 - 1];
      (void)last;
    }
  } catch (const FuzzRefusal&) {
  }
  freeDecodedImageArray(decoded);
  return 0;
}
