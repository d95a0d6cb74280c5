// image_decode.cpp — PNG title cards decoded to RGBA on the host, with stb_image on our heap.
#include "gpu/image_decode.h"

#include <climits>
#include <cstring>

#include "core/fatal.h"
#include "core/memory.h"
#include "core/png_cost.h"

// The decoder's blocks come from our heap; it handles a refused block itself, since a corrupt
// picture may ask for any size. Static, so no other library sees these symbols.
#define STBI_MALLOC(bytes) memTryAlloc(bytes)
#define STBI_REALLOC(pointer, bytes) memTryRealloc(pointer, bytes)
// stbi_image_free ends here too, so the pixels of a decoded layer go back to the heap they came
// from.
#define STBI_FREE(pointer) memFree(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace {

// Advances the cursor it is given: the caller's own in decodeImageArray, a private copy in
// checkArrayCost. The text in what only completes the message.
uint32_t readSize(StreamCursor& sizes, uint32_t arrayIndex, const char* what) {
  uint32_t value = 0;
  if (!readStreamWord(sizes, value))
    fatalStop("image array %u: the image size table ends before its %s", arrayIndex, what);
  return value;
}

// A picture's compressed data inflated into a buffer of exactly the size its header states,
// so that data inflating to more is refused before the decoder grows a buffer for it.
void checkInflatedSize(const uint8_t* bytes, uint32_t size, const PngCost& cost, uint32_t arrayIndex,
                       uint32_t layer) {
  // The inflate call takes int lengths. The output buffer is one byte longer than inflatedBytes,
  // so INT_MAX itself is refused as well.
  if (cost.compressedBytes > INT_MAX || cost.inflatedBytes >= INT_MAX)
    fatalStop("image array %u, layer %u: the picture's data is too large to inflate", arrayIndex, layer);
  char* compressed = static_cast<char*>(memTryAlloc(cost.compressedBytes));
  // The spare byte makes an overrun visible. With 100 bytes stated the buffer holds 101: data of
  // 101 bytes returns 101, which is above 100, and longer data fails at the buffer limit.
  char* inflated = static_cast<char*>(memTryAlloc(cost.inflatedBytes + 1));
  if (!compressed || !inflated) {
    // One of the two may have been granted. Both are released before the stop, since fatalStop can
    // leave by an exception, as the show loader's fuzz target expects.
    memFree(compressed);
    memFree(inflated);
    fatalStop("image array %u, layer %u: the heap refused the %llu bytes to inflate the picture into",
              arrayIndex, layer, static_cast<unsigned long long>(cost.inflatedBytes));
  }
  // checkPngCost walked these chunks already: every one lies within the picture.
  size_t filled = 0;
  // Chunks start after the 8-byte PNG signature. Each has a 4-byte big-endian length, a 4-byte
  // type, its data and a 4-byte checksum, 12 bytes beside the data: a first chunk with 13 bytes of
  // data at 8 puts the next one at 33.
  for (uint32_t at = 8; at + 12 <= size;) {
    uint32_t length = static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
                      static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    const uint8_t* type = bytes + at + 4;
    if (type[0] == 'I' && type[1] == 'D' && type[2] == 'A' && type[3] == 'T') {
      // The IDAT chunks are pieces of a single zlib stream, so they have to be joined in file
      // order before inflating.
      memCopy(compressed + filled, bytes + at + 8, length);
      filled += length;
    }
    if (type[0] == 'I' && type[1] == 'E' && type[2] == 'N' && type[3] == 'D') break;
    at += 12 + length;
  }
  int got = stbi_zlib_decode_buffer(inflated, static_cast<int>(cost.inflatedBytes + 1), compressed,
                                    static_cast<int>(filled));
  // Only the returned length matters here; stb_image inflates the data again for the pixels.
  // Freeing before the checks keeps the stops below from leaking the buffers.
  memFree(compressed);
  memFree(inflated);
  // The cast keeps the comparison signed: against an unsigned 64-bit size, a failure's -1 would
  // turn into a huge length. Data that fills the whole buffer is recognised by stb_image's reason
  // text, so that string must match the library's.
  if (got > static_cast<int64_t>(cost.inflatedBytes) ||
      (got < 0 && stbi_failure_reason() && !strcmp(stbi_failure_reason(), "output buffer limit")))
    fatalStop(
        "image array %u, layer %u: the picture's data inflates to more than the %llu bytes its %ux%u header "
        "states",
        arrayIndex, layer, static_cast<unsigned long long>(cost.inflatedBytes), cost.width, cost.height);
  if (got < 0)
    fatalStop("image array %u, layer %u: the picture does not decode (%s)", arrayIndex, layer,
              stbi_failure_reason());
}

// Every layer's header against the bounds, before anything is decoded; advances nothing.
void checkArrayCost(uint32_t arrayIndex, uint32_t layers, StreamCursor sizes, StreamCursor png,
                    const ImageArrayLimits& limits) {
  if (limits.maxLayers && layers > limits.maxLayers)
    fatalStop("image array %u: %u layers are more than the %u layers the GL's texture arrays hold",
              arrayIndex, layers, limits.maxLayers);
  uint64_t total = 0;
  PngCost first;
  for (uint32_t layer = 0; layer < layers; ++layer) {
    uint32_t bytes = readSize(sizes, arrayIndex, "layer sizes");
    // Compared with the bytes left instead of forming png.at + bytes, which could point past the
    // stream. The INT_MAX bound is there because stb_image takes the length as an int.
    if (bytes > static_cast<uint64_t>(png.end - png.at) || bytes > INT_MAX)
      fatalStop("image array %u, layer %u: the picture of %u bytes runs past the end of the picture stream",
                arrayIndex, layer, bytes);
    PngCost cost;
    char why[256];
    // A true result means the picture is refused, with the reason in why.
    if (checkPngCost(png.at, bytes, cost, why, sizeof why))
      fatalStop("image array %u, layer %u: %s", arrayIndex, layer, why);
    // Layer 0 becomes the reference for the others and so passes the comparison below against
    // itself.
    if (layer == 0) first = cost;
    if (cost.width != first.width || cost.height != first.height)
      fatalStop("image array %u, layer %u: the picture is %ux%u, but the array's pictures are %ux%u",
                arrayIndex, layer, cost.width, cost.height, first.width, first.height);
    if (limits.maxSide && (cost.width > limits.maxSide || cost.height > limits.maxSide))
      fatalStop(
          "image array %u: its pictures are %ux%u, larger than the %u pixels a side of the GL's textures",
          arrayIndex, cost.width, cost.height, limits.maxSide);
    // Checked after each layer, so the loop ends at the first one that passes the limit. The
    // message reports the cost of all layers, which can be more than the total reached so far.
    total += cost.rgbaBytes;
    if (total > maxImageArrayBytes)
      fatalStop(
          "image array %u: its %u layers of %ux%u take %llu bytes decoded, more than the %llu MiB one image "
          "array may take",
          arrayIndex, layers, cost.width, cost.height,
          static_cast<unsigned long long>(cost.rgbaBytes * layers),
          static_cast<unsigned long long>(maxImageArrayBytes >> 20));
    png.at += bytes;
  }
}

}  // namespace

void decodeImageArray(DecodedImageArray& decoded, uint32_t arrayIndex, StreamCursor& sizes, StreamCursor& png,
                      ImageArrayLimits limits) {
  uint32_t layers = readSize(sizes, arrayIndex, "layer count");
  // Refusing zero layers means layer 0 always sets the width and height; the upper bound lets
  // callers store the count as an int32_t.
  if (layers == 0 || layers > INT_MAX)
    fatalStop("image array %u: %u layers is no picture array", arrayIndex, layers);
  // The cursors go in by value, standing just after the layer count, so the loop below reads the
  // same sizes and pictures again from the start.
  checkArrayCost(arrayIndex, layers, sizes, png, limits);
  for (uint32_t layer = 0; layer < layers; ++layer) {
    uint32_t bytes = readSize(sizes, arrayIndex, "layer sizes");
    PngCost cost;
    char why[256];
    // The result is not tested because checkArrayCost has already accepted these same bytes; the
    // call only fills cost again for checkInflatedSize.
    checkPngCost(png.at, bytes, cost, why, sizeof why);
    checkInflatedSize(png.at, bytes, cost, arrayIndex, layer);
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file stores; channels receives the file's own count
    // and is not used.
    stbi_uc* pixels = stbi_load_from_memory(png.at, static_cast<int>(bytes), &width, &height, &channels, 4);
    if (!pixels)
      fatalStop("image array %u, layer %u: the picture does not decode (%s)", arrayIndex, layer,
                stbi_failure_reason());
    // Stored before the size check, so that if the check stops the load, the caller can still free
    // this layer through decoded.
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
  // Emptying the list keeps a second call from freeing the same pixels again; width and height
  // keep their values.
  decoded.layers.reset();
}
