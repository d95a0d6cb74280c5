// image_decode.cpp — PNG title cards decoded to RGBA on the host, with stb_image on our heap.
#include "gpu/image_decode.h"

#include <climits>

#include "core/fatal.h"
#include "core/memory.h"

// The decoder's blocks come from our heap; it handles a refused block itself, since a corrupt
// picture may ask for any size. Static, so no other library sees these symbols.
#define STBI_MALLOC(bytes) memTryAlloc(bytes)
#define STBI_REALLOC(pointer, bytes) memTryRealloc(pointer, bytes)
#define STBI_FREE(pointer) memFree(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace {

uint32_t readSize(StreamCursor& sizes, uint32_t arrayIndex, const char* what) {
  uint32_t value = 0;
  if (!readStreamWord(sizes, value))
    fatalStop("image array %u: the image size table ends before its %s", arrayIndex, what);
  return value;
}

}  // namespace

void decodeImageArray(DecodedImageArray& decoded, uint32_t arrayIndex, StreamCursor& sizes,
                      StreamCursor& png) {
  uint32_t layers = readSize(sizes, arrayIndex, "layer count");
  if (layers == 0 || layers > INT_MAX)
    fatalStop("image array %u: %u layers is no picture array", arrayIndex, layers);
  for (uint32_t layer = 0; layer < layers; ++layer) {
    uint32_t bytes = readSize(sizes, arrayIndex, "layer sizes");
    if (bytes > static_cast<uint64_t>(png.end - png.at) || bytes > INT_MAX)
      fatalStop("image array %u, layer %u: the picture of %u bytes runs past the end of the picture stream",
                arrayIndex, layer, bytes);
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.at, static_cast<int>(bytes), &width, &height, &channels, 4);
    if (!pixels)
      fatalStop("image array %u, layer %u: the picture does not decode (%s)", arrayIndex, layer,
                stbi_failure_reason());
    decoded.layers.push(pixels);
    // Every layer is uploaded at one size, so a picture of another size would be read past its end.
    if (layer > 0 && (width != decoded.width || height != decoded.height))
      fatalStop("image array %u, layer %u: the picture is %dx%d, but the array's pictures are %dx%d",
                arrayIndex, layer, width, height, decoded.width, decoded.height);
    decoded.width = width;
    decoded.height = height;
    png.at += bytes;
  }
}

void freeDecodedImageArray(DecodedImageArray& decoded) {
  for (uint8_t* pixels : decoded.layers) stbi_image_free(pixels);
  decoded.layers.reset();
}
