// image_decode.h — the title-card pictures of one image array decoded on the host, before
// any GL call.
#pragma once

#include <cstdint>

#include "core/dyn_array.h"
#include "engine/engine.h"

// The layers of one image array as 8-bit RGBA, all of one size.
struct DecodedImageArray {
  int32_t width = 0;
  int32_t height = 0;
  DynArray<uint8_t*> layers;  // width × height × 4 bytes each; freeDecodedImageArray releases them
};

// Reads one layer count and that many byte sizes from sizes and decodes that many PNG
// pictures from png, advancing both cursors. A count or size that runs past its stream, a
// picture that does not decode or one whose size differs from the first stops the player
// with a message naming the array and the layer; the layers decoded by then are already in
// `decoded`.
void decodeImageArray(DecodedImageArray& decoded, uint32_t arrayIndex, StreamCursor& sizes,
                      StreamCursor& png);

void freeDecodedImageArray(DecodedImageArray& decoded);
